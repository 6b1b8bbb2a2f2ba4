// Colour settings and direct screen access. The screen memory is the platform's cell model:
// cell (x, y) is byte ((y - 1) * 80 + (x - 1)) * 2 of Screen_Address(), character first.
#include "screenlib/video.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock/clock.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/display.h"
#include "platform/files/files.h"
#include "platform/terminal/screen.h"

// Keeps the current colour attributes in globals and draws by storing character and attribute
// pairs straight into the platform's screen cells. A mode table fills the globals, and on colour
// screens a settings file may then overwrite them byte by byte. Text output goes through F_Write,
// which marks the screen as touched after storing; block copies do the same when their destination
// overlaps screen memory. Clear_Frame leaves its attribute in Background, which Blend later
// combines with a foreground, so drawing order affects colours. Delay does nothing until
// Calibrate_Delay has run.
static_assert(sizeof(platform::Cell) == 2, "a cell is two bytes of screen memory");

// These starting values equal kColour, so drawing before Get_Video_Mode already uses the colour
// defaults.
uint8_t Normal = 0x17, VidHigh = 0x3F, Reverse = 0x57;
uint8_t Black = 0x00, Blue = 0x10, Green = 0x20, Cyan = 0x30, Red = 0x40, Magenta = 0x50,
        Brown = 0x60, White = 0x70, BWhite = 0xF0;
uint8_t Background = 0x10;
uint16_t BaseOfScreen = 0xB800;
uint8_t WaitForRetrace = 1;
uint16_t CalDelay = 0;

namespace {

struct ModeDefaults {
  uint16_t base;
  uint8_t retrace;
  uint8_t attrs[13];  // in VideoRecord order
};

constexpr ModeDefaults kColour = {
    0xB800, 1, {0x17, 0x3F, 0x57, 0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0xF0, 0x10}};
constexpr ModeDefaults kMono = {
    0xB000, 0, {0x07, 0x0F, 0x70, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07}};
// Differs from kColour only in Reverse, 0x41 instead of 0x57.
constexpr ModeDefaults kEga = {
    0xB800, 1, {0x17, 0x3F, 0x41, 0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0xF0, 0x10}};

// Modes outside the table (11, 12, 16 and up) get the colour defaults.
const ModeDefaults& defaults_for(int mode) {
  if (mode == 7) return kMono;
  if ((mode >= 8 && mode <= 10) || (mode >= 13 && mode <= 15)) return kEga;
  return kColour;
}

// The order must match both ModeDefaults::attrs and the bytes of the settings file, since both are
// copied in by index.
uint8_t* const kAttrGlobals[13] = {&Normal, &VidHigh, &Reverse, &Black,   &Blue,
                                   &Green,  &Cyan,    &Red,     &Magenta, &Brown,
                                   &White,  &BWhite,  &Background};

void apply(const ModeDefaults& d) {
  BaseOfScreen = d.base;
  WaitForRetrace = d.retrace;
  for (int i = 0; i < 13; ++i) *kAttrGlobals[i] = d.attrs[i];
}

// Delay only tests CalDelay against zero, so the size of this value does not change the length of
// a pause.
constexpr uint16_t kNominalCalDelay = 1000;

FILE* open_settings(const char* file_name) {
  // Read without blocking, regular files only: a FIFO under the name is passed over.
  int err;
  if (FILE* f = platform::open_input_stream(file_name, err)) return f;
  // The installed copy stands in for a missing "qvn.CFG" of the current folder.
  if (err == ENOENT && strcasecmp(file_name, "qvn.CFG") == 0) {
    std::string installed = platform::installed_data_file("qvn.CFG");
    if (!installed.empty()) return platform::open_input_stream(installed, err);
  }
  return nullptr;
}

}  // namespace

void Get_Video_Mode(const char* file_name) {
  // Defaults go in first, so each early return below and a short file still leave a full set of
  // colours.
  apply(defaults_for(platform::video_mode()));
  // A zero WaitForRetrace marks the monochrome defaults here, whose attributes no file may
  // replace.
  if (WaitForRetrace == 0 || file_name == nullptr || file_name[0] == 0) return;
  FILE* f = open_settings(file_name);
  if (!f) {
    F_Write(1, 25, VidHigh, "Could not find ");
    // Column 16 follows the 15 characters of the message before it.
    F_Write(16, 25, VidHigh, platform::utf8_to_cp437(file_name).c_str());
    Delay(1000);
    return;
  }
  // Bytes missing from a short file keep their defaults.
  uint8_t rec[13];
  size_t n = std::fread(rec, 1, sizeof rec, f);
  std::fclose(f);
  // A 3-byte file replaces Normal, VidHigh and Reverse only; bytes past the 13th are never read.
  for (size_t i = 0; i < n; ++i) *kAttrGlobals[i] = rec[i];
}

// The platform clock counts milliseconds, so there is no loop to measure.
void Calibrate_Delay() { CalDelay = kNominalCalDelay; }

void Delay(uint16_t n) {
  if (n == 0 || CalDelay == 0) return;
  platform::pause_ms(n);
}

void F_Write(int16_t x, int16_t y, uint8_t attr, const char* text) {
  if (text == nullptr || text[0] == 0) return;
  constexpr int kCells = platform::Screen::kCols * platform::Screen::kRows;
  platform::Cell* cells = platform::screen().data();
  // Cell index from 0: (1, 25) gives 24 * 80 + 0 = 1920. A start before the first cell gives a
  // negative index, and those characters are skipped until the index reaches 0.
  int offset = (y - 1) * platform::Screen::kCols + (x - 1);
  for (const char* p = text; *p && offset < kCells; ++p, ++offset)
    if (offset >= 0) cells[offset] = platform::Cell{static_cast<uint8_t>(*p), attr};
  platform::screen().touch();
}

void F_WriteXY(int16_t x, int16_t y, uint8_t attr, const char* text) {
  // A null text still moves the cursor to (x, y), and strlen needs a string.
  if (text == nullptr) text = "";
  F_Write(x, y, attr, text);
  int nx = x + static_cast<int>(std::strlen(text));
  int ny = y;
  // Six characters from column 75 give 81, which becomes column 1 of the next row.
  if (nx > platform::Screen::kCols) {
    nx -= platform::Screen::kCols;
    ++ny;
  }
  Goto_XY(static_cast<int16_t>(nx), static_cast<int16_t>(ny));
}

void Clear_Frame(uint8_t attr, int16_t x, int16_t y, int16_t width, int16_t height) {
  char blanks[100];
  // At most 99 blanks, leaving the last byte of the buffer for the zero.
  int w = width < 0 ? 0 : (width > 99 ? 99 : width);
  std::memset(blanks, ' ', static_cast<size_t>(w));
  blanks[w] = 0;
  for (int i = 0; i < height; ++i) F_Write(x, static_cast<int16_t>(y + i), attr, blanks);
  Background = attr;
}

void Clr_Scr() {
  Clear_Frame(7, 1, 1, 80, 25);
  Goto_XY(1, 1);
}

// With Background 0x10, an attr of 0x3F gives 0x1F.
uint8_t Blend(uint8_t attr) { return static_cast<uint8_t>((attr & 0x0F) | Background); }

uint8_t* Screen_Address() { return reinterpret_cast<uint8_t*>(platform::screen().data()); }

void Move_Scrn_Mem(const void* source, void* destination, uint16_t count) {
  if (count == 0) return;
  std::memmove(destination, source, count);
  const uint8_t* d = static_cast<const uint8_t*>(destination);
  const uint8_t* s = Screen_Address();
  // True when the two byte ranges overlap, so copying out of the screen into a separate buffer
  // causes no touch.
  if (d < s + kScreenBytes && d + count > s) platform::screen().touch();
}

void Save_Screen(uint8_t* buffer) { Move_Scrn_Mem(Screen_Address(), buffer, kScreenBytes); }

void Restore_Screen(const uint8_t* buffer) {
  Move_Scrn_Mem(buffer, Screen_Address(), kScreenBytes);
}

uint16_t Cursor_Off() {
  // Read before hiding, so the caller can hand the earlier shape back to Cursor_On.
  uint16_t old = platform::screen().cursor_shape();
  platform::screen().set_cursor_shape(platform::kCursorHidden);
  platform::screen().touch();
  return old;
}

void Cursor_On(uint16_t shape) {
  platform::screen().set_cursor_shape(shape);
  platform::screen().touch();
}

void Goto_XY(int16_t x, int16_t y) { platform::screen().move_cursor(x, y); }
int16_t WhereX() { return static_cast<int16_t>(platform::screen().cursor_x()); }
int16_t WhereY() { return static_cast<int16_t>(platform::screen().cursor_y()); }

void Reset_Video() {
  apply(kColour);
  // Pauses are skipped again until the next Calibrate_Delay.
  CalDelay = 0;
}
