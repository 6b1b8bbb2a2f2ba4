// The screen model; output kinds differ only in how they treat colours and the row end.
#include "platform/terminal/screen.h"

#include "platform/terminal/cp437.h"
#include "platform/sound/speaker.h"

namespace platform {

Screen::Screen() { reset(); }

void Screen::reset() {
  cells_.fill(Cell{});
  cur_x_ = cur_y_ = 1;
  shape_ = kCursorUnderline;
  console_attr_ = 0x07;
  touch();
}

void Screen::move_cursor(int x, int y) {
  if (!inside(x, y)) return;
  cur_x_ = x;
  cur_y_ = y;
  touch();
}

void Screen::put_attr(uint8_t ch, uint8_t attr) {
  at(cur_x_, cur_y_) = Cell{ch, attr};
  if (cur_x_ < kCols) ++cur_x_;
  touch();
}

void Screen::scroll_up() {
  uint8_t a = at(1, kRows).attr;
  for (int i = 0; i < kCols * (kRows - 1); ++i) cells_[i] = cells_[i + kCols];
  for (int x = 1; x <= kCols; ++x) at(x, kRows) = Cell{' ', a};
  touch();
}

namespace {
// Shared by plain and console output: control characters and the row end.
bool control(Screen& s, uint8_t ch, int& x, int& y) {
  switch (ch) {
    case '\n':
      if (y == Screen::kRows) s.scroll_up(); else ++y;
      x = 1;
      return true;
    case '\r': x = 1; return true;
    case '\b': if (x > 1) --x; return true;
    case 7: speaker().bell(); return true;
    default: return false;
  }
}
}  // namespace

// Plain output keeps the cell's colour, console output gives it the console attribute. A tab
// moves on with blanks to the next stop (columns 1, 9, 17, ...), as the console did.
void Screen::put_char(uint8_t ch, bool keep_attr) {
  if (ch == '\t') {
    do put_char(' ', keep_attr);
    while ((cur_x_ - 1) % 8 != 0);
    return;
  }
  int x = cur_x_, y = cur_y_;
  if (!control(*this, ch, x, y)) {
    Cell& c = at(x, y);
    c.ch = ch;
    if (!keep_attr) c.attr = console_attr_;
    if (++x > kCols) {
      x = 1;
      if (y == kRows) scroll_up(); else ++y;
    }
  }
  cur_x_ = x;
  cur_y_ = y;
  touch();
}

void Screen::put_plain(uint8_t ch) { put_char(ch, true); }
void Screen::put_console(uint8_t ch) { put_char(ch, false); }

void Screen::write_plain(const std::string& s) {
  for (unsigned char c : s) put_plain(c);
}

void Screen::write_console(const std::string& s) {
  for (unsigned char c : s) put_console(c);
}

std::string Screen::row_bytes(int y) const {
  std::string r(kCols, ' ');
  for (int x = 1; x <= kCols; ++x) r[x - 1] = static_cast<char>(at(x, y).ch);
  return r;
}

std::string Screen::row_text(int y) const { return cp437_to_utf8(row_bytes(y)); }

std::string Screen::text(int x, int y, int len) const {
  std::string r;
  for (int i = 0; i < len && inside(x + i, y); ++i) r += static_cast<char>(at(x + i, y).ch);
  return cp437_to_utf8(r);
}

Screen& screen() {
  static Screen s;
  return s;
}

}  // namespace platform
