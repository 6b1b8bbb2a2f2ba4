// Colour settings and direct screen access of the library.
// Positions are 1-based (column x, row y) on the 80 x 25 screen; the screen memory is the
// platform's cell model, 4000 bytes of (character, attribute) pairs row after row.
// An attribute is background * 16 + foreground, bit 7 blink.
#pragma once
#include <cstdint>

// The 13 bytes of the colour settings file "qvn.CFG", in file order, no header.
struct VideoRecord {
  int8_t Normal, VidHigh, Reverse;
  int8_t Black, Blue, Green, Cyan, Red, Magenta, Brown, White, BWhite;
  int8_t Background;
};
static_assert(sizeof(VideoRecord) == 13, "VideoRecord is the 13-byte file image");

extern uint8_t Normal;      // ordinary text, labels, unselected items
extern uint8_t VidHigh;     // field values, prompts, key help
extern uint8_t Reverse;     // message line, selected items, the field being edited
extern uint8_t Black, Blue, Green, Cyan, Red, Magenta, Brown, White, BWhite;  // panel colours
extern uint8_t Background;  // attribute last used by Clear_Frame; read by Blend
extern uint16_t BaseOfScreen;   // 0xB800 colour, 0xB000 monochrome (kept for the programs)
extern uint8_t WaitForRetrace;  // 1 on colour screens, 0 on monochrome
extern uint16_t CalDelay;       // 0 until Calibrate_Delay: Delay then returns at once

constexpr int kScreenBytes = 4000;

// Video mode defaults, then (colour screens only) the 13 attributes from `file_name`.
// A file shorter than 13 bytes keeps the defaults for the bytes it lacks. A name not found
// in the current folder is looked for among the installed data files.
void Get_Video_Mode(const char* file_name);
void Calibrate_Delay();
// About n milliseconds.
void Delay(uint16_t n);

// Stores the text's cells from (x, y) on, wrapping into the next row; cut at the last cell.
// The cursor does not move.
void F_Write(int16_t x, int16_t y, uint8_t attr, const char* text);
// F_Write, then the cursor goes behind the text (to the next row past column 80).
void F_WriteXY(int16_t x, int16_t y, uint8_t attr, const char* text);
// Blanks width (at most 99) x height cells in attr; sets Background even when height <= 0.
void Clear_Frame(uint8_t attr, int16_t x, int16_t y, int16_t width, int16_t height);
void Clr_Scr();
// Foreground of attr over Background.
uint8_t Blend(uint8_t attr);

// Start of the screen memory (4000 bytes) as a byte address for Move_Scrn_Mem.
uint8_t* Screen_Address();
// Overlap-safe byte copy; either address may lie in the screen memory.
void Move_Scrn_Mem(const void* source, void* destination, uint16_t count);
void Save_Screen(uint8_t* buffer);           // buffer of kScreenBytes
void Restore_Screen(const uint8_t* buffer);  // buffer of kScreenBytes

// Hides the cursor and returns the shape it had; Cursor_On puts a shape back.
uint16_t Cursor_Off();
void Cursor_On(uint16_t shape);
void Goto_XY(int16_t x, int16_t y);
int16_t WhereX();
int16_t WhereY();

// The colours of a colour screen, and the delay uncalibrated (screenlib/library).
void Reset_Video();
