// The 80 x 25 text screen model that every output kind writes into.
// Positions are 1-based (column x, row y); an attribute is background * 16 + foreground,
// bit 7 blink. Characters are code page 437 bytes; the renderer maps them to Unicode.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace platform {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Cursor shapes as the BIOS knows them: start line in the high byte, end line in the low byte;
// bit 5 of the high byte hides the cursor.
constexpr uint16_t kCursorUnderline = 0x0607;
constexpr uint16_t kCursorBlock = 0x0007;
constexpr uint16_t kCursorHidden = 0x2000;

class Screen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  Screen();
  void reset();  // blank cells in 0x07, cursor (1,1), underline shape, console attribute 0x07

  static bool inside(int x, int y) { return x >= 1 && x <= kCols && y >= 1 && y <= kRows; }
  Cell& at(int x, int y) { return cells_[(y - 1) * kCols + (x - 1)]; }
  const Cell& at(int x, int y) const { return cells_[(y - 1) * kCols + (x - 1)]; }
  // Raw access in the screen-memory order: cell i is (i % 80 + 1, i / 80 + 1).
  Cell* data() { return cells_.data(); }
  const Cell* data() const { return cells_.data(); }

  // Cursor; a move outside the screen is ignored.
  void move_cursor(int x, int y);
  int cursor_x() const { return cur_x_; }
  int cursor_y() const { return cur_y_; }
  uint16_t cursor_shape() const { return shape_; }
  void set_cursor_shape(uint16_t s) { shape_ = s; }
  bool cursor_visible() const { return (shape_ & kCursorHidden) == 0; }

  uint8_t console_attr() const { return console_attr_; }
  void set_console_attr(uint8_t a) { console_attr_ = a; }

  // Attribute output: character and attribute at the cursor, cursor one right, stays at column 80.
  void put_attr(uint8_t ch, uint8_t attr);
  // Console output in the console attribute: wraps at the end of a row, scrolls at the bottom;
  // CR, LF, BS and BEL act as on a console (BEL rings through the speaker).
  void put_console(uint8_t ch);
  // Plain output (the standard output stream): characters only, cells keep their colours;
  // LF goes to column 1 of the next row (scrolling at the bottom), CR to column 1,
  // BS one left, BEL rings the speaker; wraps at the end of a row.
  void put_plain(uint8_t ch);
  void write_plain(const std::string& s);
  void write_console(const std::string& s);
  // Scrolls the whole screen up one row; the new bottom row is blank in the attribute of the
  // old bottom row's first cell.
  void scroll_up();

  // Read back for tests and the renderer.
  std::string row_bytes(int y) const;  // 80 CP437 bytes
  std::string row_text(int y) const;   // the same row as UTF-8
  std::string text(int x, int y, int len) const;  // UTF-8 of len cells from (x, y)
  uint8_t attr_at(int x, int y) const { return at(x, y).attr; }

  // Bumped on every change so the renderer knows when to look.
  uint64_t generation() const { return gen_; }
  void touch() { ++gen_; }

 private:
  void put_char(uint8_t ch, bool keep_attr);
  std::array<Cell, kCols * kRows> cells_{};
  int cur_x_ = 1, cur_y_ = 1;
  uint16_t shape_ = kCursorUnderline;
  uint8_t console_attr_ = 0x07;
  uint64_t gen_ = 0;
};

// The one screen of the running program.
Screen& screen();

}  // namespace platform
