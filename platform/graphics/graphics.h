// The graphics screen: 640 x 480 pixels in the 16 colours of the standard EGA/VGA palette,
// origin top left, x to the right, y downwards; drawing outside is clipped. Lines are one
// pixel thick in the current colour and line style. Text comes two ways: 8 x 8 glyphs at a
// pixel position (only the glyph's own pixels are drawn), and whole 8 x 16 cells of the
// 80 x 25 text grid, cell (column, row), 1-based, at pixel (8 * (column - 1), 16 * (row - 1)),
// as text output landed on a graphics screen. Fonts are console fonts read at open.
// Backends: a window (SDL2) when a display is there, or the framebuffer alone for tests.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
// Colour number -> RGB: black, blue, green, cyan, red, magenta, brown, light grey, then the
// bright forms.
extern const std::array<Rgb, 16> kPalette;

class Framebuffer {
 public:
  static constexpr int kWidth = 640, kHeight = 480;
  Framebuffer() { clear(); }
  void clear();
  static bool inside(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }
  uint8_t at(int x, int y) const { return inside(x, y) ? px_[y * kWidth + x] : 0; }
  void set(int x, int y, uint8_t colour);  // ignored outside
  const uint8_t* data() const { return px_.data(); }  // row after row, one colour per byte
  // The smallest rectangle holding every pixel changed since the last call (corners
  // included); false when none changed. For backends.
  struct Rect {
    int x0, y0, x1, y1;
  };
  bool take_dirty(Rect& r);

 private:
  std::array<uint8_t, kWidth * kHeight> px_{};
  Rect dirty_{kWidth, kHeight, -1, -1};
};

// Where the framebuffer is shown.
class GraphicsBackend {
 public:
  virtual ~GraphicsBackend() = default;
  // "" when the screen is shown, otherwise why it cannot be (a short Italian text).
  virtual std::string open() = 0;
  // Catches up with the framebuffer and the window's events; may skip a frame unless `now`.
  virtual void update(Framebuffer& fb, bool now) = 0;
  virtual void close() = 0;
};

// The test backend: nothing beyond the framebuffer.
class FramebufferOnly : public GraphicsBackend {
 public:
  std::string open() override { return ""; }
  void update(Framebuffer&, bool) override {}
  void close() override {}
};

// The SDL2 window, scaled by the largest integer factor that fits the display; keys typed in
// it join the keyboard queue, closing it types Esc. SDL's off-screen driver counts as no
// display unless `allow_offscreen` (benchmarks). Without SDL2 in the build, open() says so.
// When the environment variable QVN_GRAPHICS_SHOT names a file, the window as it is shown is
// written there as PNG whenever that file is missing: a test asks for a shot by removing it.
std::unique_ptr<GraphicsBackend> make_window_backend(bool allow_offscreen = false);

enum class LineStyle { Solid, Dotted, Center };

class Graphics {
 public:
  // Font files: 8 x 8 glyphs for pixel text, 8 x 16 for text cells.
  static constexpr const char* kFont8 = "/usr/share/consolefonts/Lat15-VGA8.psf.gz";
  static constexpr const char* kFont16 = "/usr/share/consolefonts/Lat15-VGA16.psf.gz";

  explicit Graphics(std::unique_ptr<GraphicsBackend> backend);
  ~Graphics();
  // Loads the fonts, clears the framebuffer and shows it: "" on success, otherwise why not.
  // Colour 15 and the solid style are current after it.
  std::string open();
  void close();
  bool is_open() const { return open_; }
  void set_font_files(std::string font8, std::string font16);

  void set_color(int colour) { colour_ = static_cast<uint8_t>(colour & 15); }
  int color() const { return colour_; }
  void set_line_style(LineStyle s) { style_ = s; }
  // Both end points included; the style's pattern starts again at (x1, y1).
  void line(int x1, int y1, int x2, int y2);
  // 8 x 8 text with its top left corner at (x, y), in the current colour.
  void text(int x, int y, const std::string& cp437);
  // Whole 8 x 16 cells from (column, row) on, foreground and background colours.
  void cell_text(int column, int row, const std::string& cp437, int fg, int bg);

  // Image of the rectangle with corners (x1, y1) and (x2, y2), both included: its size in
  // bytes, a copy into `buf` of that size, and putting one back with its top left at (x, y).
  static size_t image_size(int x1, int y1, int x2, int y2);
  void get_image(int x1, int y1, int x2, int y2, uint8_t* buf) const;
  void put_image(int x, int y, const uint8_t* buf);

  // Lets the window catch up; cheap when nothing is due. Call where the program waits anyway.
  void idle();
  // Shows the framebuffer now (before a wait that must show what was drawn).
  void show();
  Framebuffer& framebuffer() { return fb_; }
  const Framebuffer& framebuffer() const { return fb_; }

 private:
  std::unique_ptr<GraphicsBackend> backend_;
  Framebuffer fb_;
  bool open_ = false;
  uint8_t colour_ = 15;
  LineStyle style_ = LineStyle::Solid;
  std::string font8_path_ = kFont8, font16_path_ = kFont16;
  struct Fonts;
  std::unique_ptr<Fonts> fonts_;
};

// The graphics screen of the running program: the window backend, or the framebuffer alone
// under the test backends.
Graphics& graphics();
// Replaces the backend (and with it the whole graphics state, closed).
void set_graphics_backend(std::unique_ptr<GraphicsBackend> backend);

// PNG files, 8-bit RGB: "" on success, otherwise why not. The file is replaced atomically.
std::string write_png(const std::string& path, int width, int height, const std::vector<Rgb>& pixels);
std::string write_png(const std::string& path, const Framebuffer& fb);  // unscaled
std::string read_png(const std::string& path, int& width, int& height, std::vector<Rgb>& pixels);

}  // namespace platform
