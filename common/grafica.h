// Text screen primitives shared by qvnmain, qvnanl, qvngen and qvnhlp.
// Positions are 1-based (column, row); colours are 0-15 foreground, 0-7 background; an
// attribute is (back & 15) * 16 | fore. Three output kinds: attribute output (colours given,
// stops at column 80), console output (the console attribute, wraps) and plain output (the
// standard output stream: characters only, cells keep their colours, scrolls at the bottom).
#pragma once
#include <cstdint>

// Takes the normal attribute from the cell under the cursor (blink cleared); call at start.
void grafica_init();

void vis_25(const char* stringa, int fore, int back);
void canc_25();
void box(int x1, int y1, int x2, int y2);
void box_colore(int x1, int y1, int x2, int y2, int fore, int back);
void rev_msg(int modo, const char* argv);
void cls();
void cursore(int modo);
void puts_attr(const char* s, int fore, int back);
void putch_attr(int ch, int fore, int back);
uint16_t setbyte(int fore, int back);
void bandiera(int x, int y, int l);
// The signature line: the suite's name and author centred like a message (from column 2 over
// 78 cells) on row 24 with plain output, so it sits on the bottom edge of a full-screen frame
// in the frame's colours; the cursor is left where it was.
void by();

// Console services the routines above stand on.
void gotoxy(int x, int y);  // a position outside the screen is ignored
int wherex();
int wherey();
// Plain output (the standard output stream) and console output, printf-style.
void plain_puts(const char* s);
void plain_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void console_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The beep of the suite: the bell character on plain output.
void bell();
// The current console attribute.
void set_console_attr(uint8_t attr);
uint8_t console_attr();
uint8_t normal_attr();
