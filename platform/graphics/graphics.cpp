// The framebuffer and its drawing operations; the backends only show it.
// Line patterns are 16 bits, highest bit first, one bit per pixel along the line.
// A saved image is its width and height (16 bits each, low byte first), then its pixels row
// after row, one colour per byte.
#include "platform/graphics/graphics.h"

#include <algorithm>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/graphics/psf_font.h"

namespace platform {

// Draws lines, text and images into an array of colour numbers and hands that array to a backend
// to be shown. Lines, text and images all end in Framebuffer::set(), which clips, keeps the colour
// within 0 to 15 and widens the changed rectangle that take_dirty() hands out and resets.
// Graphics::open() must succeed before idle() and show() reach the backend, and it is also what
// loads the fonts. One Graphics object, made at first use, serves the whole program.
const std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

namespace {

struct StylePattern {
  LineStyle style;
  uint16_t bits;
};
// From the highest bit, 0xCCCC is two pixels on, two off; 0xFC78 is 6 on, 3 off, 4 on, 3 off.
constexpr StylePattern kPatterns[] = {
    {LineStyle::Solid, 0xFFFF},
    {LineStyle::Dotted, 0xCCCC},
    {LineStyle::Center, 0xFC78},  // long dash, short dash
};

uint16_t pattern_of(LineStyle s) {
  for (const auto& p : kPatterns)
    if (p.style == s) return p.bits;
  return 0xFFFF;
}

constexpr size_t kImageHeader = 4;
constexpr int kCellWidth = 8, kCellHeight = 16;

}  // namespace

void Framebuffer::clear() {
  px_.fill(0);
  // The whole screen counts as changed, whatever it held before.
  dirty_ = {0, 0, kWidth - 1, kHeight - 1};
}

void Framebuffer::set(int x, int y, uint8_t colour) {
  if (!inside(x, y)) return;
  px_[y * kWidth + x] = colour & 15;
  dirty_.x0 = std::min(dirty_.x0, x);
  dirty_.y0 = std::min(dirty_.y0, y);
  dirty_.x1 = std::max(dirty_.x1, x);
  dirty_.y1 = std::max(dirty_.y1, y);
}

bool Framebuffer::take_dirty(Rect& r) {
  if (dirty_.x1 < dirty_.x0) return false;
  r = dirty_;
  // An empty rectangle is turned inside out, so min and max in set() need no special case: after
  // set(5, 7) it is (5, 7, 5, 7).
  dirty_ = {kWidth, kHeight, -1, -1};
  return true;
}

// Each path tells which file its font came from, so that open() reads a file again just when the
// path has changed.
struct Graphics::Fonts {
  PsfFont small, cell;
  std::string small_path, cell_path;
};

Graphics::Graphics(std::unique_ptr<GraphicsBackend> backend)
    : backend_(std::move(backend)), fonts_(std::make_unique<Fonts>()) {}

// Defined here, where Fonts is a complete type, as its unique_ptr needs.
Graphics::~Graphics() { close(); }

// Takes effect at the next open() that finds the screen closed.
void Graphics::set_font_files(std::string font8, std::string font16) {
  font8_path_ = std::move(font8);
  font16_path_ = std::move(font16);
}

std::string Graphics::open() {
  if (open_) return "";
  struct Wanted {
    PsfFont& font;
    std::string& loaded_from;
    const std::string& path;
    int height;
  };
  // Wanted holds references, so the copies in this loop still change the members. Fonts come
  // before the backend: a bad font file is reported with no screen opened.
  for (Wanted w : {Wanted{fonts_->small, fonts_->small_path, font8_path_, 8},
                   Wanted{fonts_->cell, fonts_->cell_path, font16_path_, 16}}) {
    if (w.font.loaded() && w.loaded_from == w.path) continue;
    std::string why = w.font.load(w.path);
    if (why.empty() && (w.font.width() != 8 || w.font.height() != w.height))
      why = "servono glifi 8 x " + std::to_string(w.height);
    if (!why.empty()) {
      // loaded_from still names the earlier file; without this reset, going back to that path
      // could accept the wrong glyphs.
      w.font = PsfFont{};
      return "font " + w.path + ": " + why + " (pacchetto console-setup-linux)";
    }
    w.loaded_from = w.path;
  }
  if (std::string why = backend_->open(); !why.empty()) return why;
  fb_.clear();
  colour_ = 15;
  style_ = LineStyle::Solid;
  open_ = true;
  backend_->update(fb_, true);
  return "";
}

void Graphics::close() {
  if (!open_) return;
  backend_->close();
  open_ = false;
}

void Graphics::line(int x1, int y1, int x2, int y2) {
  const uint16_t bits = pattern_of(style_);
  // Bresenham's algorithm, with dy kept negative so that one error term serves all directions.
  // From (0, 0) to (3, 1), err starts at 2 and the points are (0, 0), (1, 0), (2, 1), (3, 1).
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (int i = 0;; ++i) {
    if ((bits >> (15 - i % 16)) & 1) fb_.set(x1, y1, colour_);
    // Tested after drawing, so the end point is included and a line of one point ends at once.
    if (x1 == x2 && y1 == y2) break;
    // Both tests use the value from before either step, which allows a diagonal move.
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x1 += sx; }
    if (e2 <= dx) { err += dx; y1 += sy; }
  }
}

void Graphics::text(int x, int y, const std::string& cp437) {
  const PsfFont& f = fonts_->small;
  // Unsigned, so that codes above 127 do not become negative glyph numbers.
  for (unsigned char c : cp437) {
    for (int r = 0; r < f.height(); ++r)
      for (int col = 0; col < f.width(); ++col)
        if (f.pixel(c, col, r)) fb_.set(x + col, y + r, colour_);
    x += f.width();
  }
}

void Graphics::cell_text(int column, int row, const std::string& cp437, int fg, int bg) {
  const PsfFont& f = fonts_->cell;
  // Column 2, row 3 starts at pixel (8, 32).
  int x = (column - 1) * kCellWidth;
  const int y = (row - 1) * kCellHeight;
  for (unsigned char c : cp437) {
    for (int r = 0; r < kCellHeight; ++r)
      for (int col = 0; col < kCellWidth; ++col)
        fb_.set(x + col, y + r, static_cast<uint8_t>(f.pixel(c, col, r) ? fg : bg));
    x += kCellWidth;
  }
}

size_t Graphics::image_size(int x1, int y1, int x2, int y2) {
  const size_t w = static_cast<size_t>(std::abs(x2 - x1)) + 1;
  const size_t h = static_cast<size_t>(std::abs(y2 - y1)) + 1;
  return kImageHeader + w * h;
}

void Graphics::get_image(int x1, int y1, int x2, int y2, uint8_t* buf) const {
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
  // A width of 640 (0x280) is stored as 0x80, 0x02.
  buf[0] = static_cast<uint8_t>(w & 0xFF);
  buf[1] = static_cast<uint8_t>(w >> 8);
  buf[2] = static_cast<uint8_t>(h & 0xFF);
  buf[3] = static_cast<uint8_t>(h >> 8);
  uint8_t* p = buf + kImageHeader;
  // Points off the screen read as 0, so the buffer is filled to its full image_size().
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *p++ = fb_.at(left + x, top + y);
}

void Graphics::put_image(int x, int y, const uint8_t* buf) {
  const int w = buf[0] | buf[1] << 8, h = buf[2] | buf[3] << 8;
  const uint8_t* p = buf + kImageHeader;
  // p moves on for clipped pixels too, which keeps the rows aligned at the screen's edges. `buf`
  // must hold all w * h pixels its header announces.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) fb_.set(x + c, y + r, *p++);
}

void Graphics::idle() {
  if (open_) backend_->update(fb_, false);
}

void Graphics::show() {
  if (open_) backend_->update(fb_, true);
}

namespace {
std::unique_ptr<Graphics> g_graphics;
}

Graphics& graphics() {
  // testing() is asked just when the object is made; the screen is still closed then.
  if (!g_graphics)
    g_graphics = std::make_unique<Graphics>(testing() ? std::make_unique<FramebufferOnly>()
                                                      : make_window_backend());
  return *g_graphics;
}

void set_graphics_backend(std::unique_ptr<GraphicsBackend> backend) {
  // The old object is closed and destroyed here, so references obtained from graphics() earlier no
  // longer hold.
  g_graphics = std::make_unique<Graphics>(std::move(backend));
}

}  // namespace platform
