/*
 * Draws text, frames and messages on the one platform screen, with columns and rows counted from
 * 1. Output goes either through putch_attr, with colours given for each character, or through the
 * screen's plain and console writers. The normal attribute is shared state: grafica_init takes it
 * from the cell under the cursor, and rev_msg returns to it, so grafica_init belongs before other
 * calls; until then it is 0x07.
 */
#include "common/grafica.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/colori.h"
#include "platform/terminal/screen.h"

namespace {
uint8_t g_normal = 0x07;

std::string vformat(const char* fmt, va_list ap) {
  char buf[512];
  va_list copy;
  // The first vsnprintf uses up ap, so a second pass over the arguments needs its own copy.
  va_copy(copy, ap);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  std::string s;
  if (n < 0) return s;
  if (static_cast<size_t>(n) < sizeof buf) {
    s.assign(buf, static_cast<size_t>(n));
  } else {
    // One extra byte for the terminating NUL that vsnprintf writes; the next resize drops it
    // again.
    s.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(s.data(), s.size(), fmt, copy);
    s.resize(static_cast<size_t>(n));
  }
  va_end(copy);
  return s;
}

platform::Screen& scr() { return platform::screen(); }
}  // namespace

void grafica_init() {
  platform::Screen& s = scr();
  // Clears bit 7 of the attribute: 0x9F becomes 0x1F.
  g_normal = s.at(s.cursor_x(), s.cursor_y()).attr & 0x7F;
  s.set_console_attr(g_normal);
}

uint16_t setbyte(int fore, int back) {
  // Background in the high four bits: fore 14 on back 1 gives 0x1E. Only back is masked, so fore
  // must stay within 0 to 15.
  return static_cast<uint16_t>(((back & 15) * 16) | fore);
}

void gotoxy(int x, int y) { scr().move_cursor(x, y); }
int wherex() { return scr().cursor_x(); }
int wherey() { return scr().cursor_y(); }

void putch_attr(int ch, int fore, int back) {
  scr().put_attr(static_cast<uint8_t>(ch), static_cast<uint8_t>(setbyte(fore, back) & 0xFF));
}

void puts_attr(const char* s, int fore, int back) {
  for (; *s; ++s) putch_attr(static_cast<unsigned char>(*s), fore, back);
}

void vis_25(const char* stringa, int fore, int back) {
  std::string line(78, ' ');
  std::string t(stringa);
  if (t.size() > 78) t.resize(78);
  // Ten characters start at offset (79 - 10) / 2 = 34, column 36; a full 78 start at offset 0.
  line.replace((79 - t.size()) / 2, t.size(), t);
  int x = wherex(), y = wherey();
  gotoxy(2, 25);
  puts_attr(line.c_str(), fore, back);
  gotoxy(x, y);
}

void canc_25() {
  int x = wherex(), y = wherey();
  gotoxy(2, 25);
  plain_puts(std::string(78, ' ').c_str());
  gotoxy(x, y);
}

namespace {
// The frame walk shared by both output kinds.
template <class Put>
void frame(int x1, int y1, int x2, int y2, Put put) {
  gotoxy(x1, y1);
  put(0xC9);
  for (int x = x1 + 1; x <= x2 - 1; ++x) put(0xCD);
  put(0xBB);
  for (int y = y1 + 1; y <= y2; ++y) {
    gotoxy(x1, y);
    put(0xBA);
  }
  for (int y = y1 + 1; y <= y2; ++y) {
    gotoxy(x2, y);
    put(0xBA);
  }
  // The bottom row comes last because the sides run down to y2 and its corners must replace their
  // ends.
  gotoxy(x1, y2);
  put(0xC8);
  for (int x = x1 + 1; x <= x2 - 1; ++x) put(0xCD);
  put(0xBC);
}
}  // namespace

void box_colore(int x1, int y1, int x2, int y2, int fore, int back) {
  frame(x1, y1, x2, y2, [&](int c) { putch_attr(c, fore, back); });
}

void box(int x1, int y1, int x2, int y2) {
  frame(x1, y1, x2, y2, [](int c) { scr().put_console(static_cast<uint8_t>(c)); });
}

void rev_msg(int modo, const char* argv) {
  scr().set_console_attr(static_cast<uint8_t>(g_normal | 0x08));
  scr().write_console(argv);
  if (modo != 0) scr().write_console("\n\r");
  // Ends on the normal attribute, even if set_console_attr had chosen another before the call.
  scr().set_console_attr(g_normal);
}

void cls() {
  platform::Screen& s = scr();
  for (int y = 1; y <= platform::Screen::kRows; ++y)
    for (int x = 1; x <= platform::Screen::kCols; ++x) s.at(x, y) = {' ', s.console_attr()};
  s.touch();
  gotoxy(1, 1);
}

void cursore(int modo) {
  switch (modo) {
    case 0: scr().set_cursor_shape(platform::kCursorHidden); break;
    case 1: scr().set_cursor_shape(platform::kCursorBlock); break;
    case 2: scr().set_cursor_shape(platform::kCursorUnderline); break;
    default: break;
  }
  scr().touch();
}

void bandiera(int x, int y, int l) {
  // Neighbouring boxes share a column and the later one wins: x = 10, l = 5 leaves stripes 10-14,
  // 15-19 and 20-24. Equal fore and back hide the frame characters.
  box_colore(x, y, x + l, y + 1, kVerde, kVerde);
  box_colore(x + l, y, x + 2 * l, y + 1, kGrigio, kGrigio);
  box_colore(x + 2 * l, y, x + 3 * l - 1, y + 1, kRosso, kRosso);
}

void by() {
  static const char firma[] = "QUORVAN ver 3.01  By T.Brugola  Q5-2047";
  const int lung = static_cast<int>(sizeof firma) - 1;
  int x = wherex(), y = wherey();
  gotoxy(2 + (79 - lung) / 2, 24);  // the message line's centring
  plain_puts(firma);
  gotoxy(x, y);
}

void plain_puts(const char* s) { scr().write_plain(s); }

void plain_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  scr().write_plain(vformat(fmt, ap));
  va_end(ap);
}

void console_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  scr().write_console(vformat(fmt, ap));
  va_end(ap);
}

void bell() { scr().put_plain(7); }

void set_console_attr(uint8_t attr) { scr().set_console_attr(attr); }
uint8_t console_attr() { return scr().console_attr(); }
uint8_t normal_attr() { return g_normal; }
