// The graphics screen on the framebuffer alone: line styles, text, saved images, PNG files,
// console fonts, and the window backend's refusal without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/graphics/graphics.h"
#include "platform/graphics/psf_font.h"
#include "tests/support/test_env.h"

using platform::Framebuffer;
using platform::Graphics;
using platform::LineStyle;

namespace {

struct GraphicsTest : ::testing::Test {
  GraphicsTest() : g(std::make_unique<platform::FramebufferOnly>()) { EXPECT_EQ(g.open(), ""); }
  const Framebuffer& fb() const { return g.framebuffer(); }
  // Pixels (x1..x2, y) as '1' where colour c is and '.' elsewhere.
  std::string row(int x1, int x2, int y, int c) const {
    std::string s;
    for (int x = x1; x <= x2; ++x) s += fb().at(x, y) == c ? '1' : '.';
    return s;
  }
  TestEnv env;
  Graphics g;
};

}  // namespace

// Guards against the grid's dotted and centre lines coming out solid or shifted.
TEST_F(GraphicsTest, LineStylesRepeatTheirPatternFromTheFirstPoint) {
  struct Row {
    LineStyle style;
    const char* pixels;  // 32 pixels from the first point
  };
  const Row rows[] = {
      {LineStyle::Solid, "11111111111111111111111111111111"},
      {LineStyle::Dotted, "11..11..11..11..11..11..11..11.."},
      {LineStyle::Center, "111111...1111...111111...1111..."},
  };
  int y = 10;
  for (const Row& r : rows) {
    g.set_color(2);
    g.set_line_style(r.style);
    g.line(5, y, 36, y);
    EXPECT_EQ(row(5, 36, y, 2), r.pixels);
    // Drawn the other way round, the pattern starts at the other end.
    g.line(136, y, 105, y);
    std::string back = row(105, 136, y, 2);
    EXPECT_EQ(std::string(back.rbegin(), back.rend()), r.pixels);
    y += 2;
  }
}

// Guards against lines that miss an end point or write outside the screen.
TEST_F(GraphicsTest, LinesIncludeBothEndsAndClipAtTheEdges) {
  g.set_color(10);
  g.line(0, 0, 0, 290);
  for (int y = 0; y <= 290; ++y) ASSERT_EQ(fb().at(0, y), 10);
  EXPECT_EQ(fb().at(0, 291), 0);
  g.set_color(3);
  g.line(-5, -5, 3, 3);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(fb().at(i, i), 3);
  g.line(630, 470, 700, 540);
  EXPECT_EQ(fb().at(639, 479), 3);
  g.set_color(7);
  g.line(300, 5, 300, 5);
  EXPECT_EQ(fb().at(300, 5), 7);
}

// Guards against pixel text painting a background, or drawing glyphs other than the font's.
TEST_F(GraphicsTest, PixelTextDrawsOnlyTheGlyphsPixels) {
  platform::PsfFont font;
  ASSERT_EQ(font.load(Graphics::kFont8), "");
  ASSERT_EQ(font.height(), 8);
  g.set_color(4);
  for (int y = 95; y < 110; ++y) g.line(95, y, 130, y);
  g.set_color(0);
  g.text(100, 100, "X9+");
  for (int i = 0; i < 3; ++i)
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        ASSERT_EQ(fb().at(100 + 8 * i + c, 100 + r), font.pixel(static_cast<uint8_t>("X9+"[i]), c, r) ? 0 : 4)
            << i << " " << c << "," << r;
  g.set_color(5);
  g.text(636, 476, "XX");  // clipped at the edge
  EXPECT_EQ(fb().at(639, 479), font.pixel('X', 3, 3) ? 5 : 0);
}

// Guards against text cells landing at the wrong place or keeping what was under them.
TEST_F(GraphicsTest, CellTextFillsWholeCellsOfTheTextGrid) {
  platform::PsfFont font;
  ASSERT_EQ(font.load(Graphics::kFont16), "");
  g.set_color(2);
  for (int y = 380; y < 400; ++y) g.line(620, y, 639, y);
  g.cell_text(80, 25, "\xDB", 14, 1);  // full block, the last cell of row 25
  for (int y = 384; y < 400; ++y)
    for (int x = 632; x < 640; ++x) ASSERT_EQ(fb().at(x, y), 14) << x << "," << y;
  g.cell_text(80, 25, " ", 14, 1);
  for (int y = 384; y < 400; ++y)
    for (int x = 632; x < 640; ++x) ASSERT_EQ(fb().at(x, y), 1) << x << "," << y;
  EXPECT_EQ(fb().at(631, 384), 2);
  EXPECT_EQ(fb().at(632, 383), 2);
  // Box characters of the PC set come through the font's Unicode table.
  g.cell_text(1, 1, "\xC9", 15, 0);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) ASSERT_EQ(fb().at(c, r), font.pixel(0xC9, c, r) ? 15 : 0);
}

// Guards against a saved rectangle coming back shifted, cut or mixed up.
TEST_F(GraphicsTest, SavedImagesComeBackWhereTheyArePut) {
  EXPECT_EQ(Graphics::image_size(0, 0, 300, 295), 4u + 301u * 296u);
  EXPECT_EQ(Graphics::image_size(300, 295, 0, 0), Graphics::image_size(0, 0, 300, 295));
  for (int c = 0; c < 16; ++c) {
    g.set_color(c);
    g.line(10 + c, 10, 10 + c, 20);
  }
  std::vector<uint8_t> buf(Graphics::image_size(10, 10, 25, 20));
  g.get_image(25, 20, 10, 10, buf.data());
  g.set_color(0);
  for (int y = 10; y <= 20; ++y) g.line(10, y, 25, y);
  g.put_image(100, 50, buf.data());
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(fb().at(100 + c, 50), c);
    EXPECT_EQ(fb().at(100 + c, 60), c);
    EXPECT_EQ(fb().at(10 + c, 15), 0);
  }
  EXPECT_EQ(fb().at(100, 61), 0);
  g.put_image(630, 475, buf.data());  // clipped at the edges
  EXPECT_EQ(fb().at(639, 479), 9);
}

// Guards against the PNG file disagreeing with the framebuffer or its palette.
TEST_F(GraphicsTest, PngFileHoldsTheFramebufferInThePaletteColours) {
  for (int c = 0; c < 16; ++c) {
    g.set_color(c);
    g.line(0, c, 639, c);
  }
  g.set_color(14);
  g.line(0, 479, 639, 0);
  const std::string path = (env.dir / "shot.png").string();
  ASSERT_EQ(platform::write_png(path, fb()), "");
  int w = 0, h = 0;
  std::vector<platform::Rgb> px;
  ASSERT_EQ(platform::read_png(path, w, h, px), "");
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(px[static_cast<size_t>(y) * w + x], platform::kPalette[fb().at(x, y)]);
  EXPECT_EQ(platform::kPalette[14], (platform::Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(platform::kPalette[3], (platform::Rgb{0x00, 0xAA, 0xAA}));
  EXPECT_NE(platform::write_png((env.dir / "none" / "x.png").string(), fb()), "");
  EXPECT_NE(platform::read_png((env.dir / "none.png").string(), w, h, px), "");
}

// Guards against a missing console font passing unnoticed.
TEST_F(GraphicsTest, AMissingFontIsNamedAndTheScreenStaysClosed) {
  Graphics other(std::make_unique<platform::FramebufferOnly>());
  other.set_font_files("/nonexistent/font8.psf.gz", Graphics::kFont16);
  const std::string why = other.open();
  EXPECT_NE(why.find("/nonexistent/font8.psf.gz"), std::string::npos) << why;
  EXPECT_NE(why.find("console-setup-linux"), std::string::npos) << why;
  EXPECT_FALSE(other.is_open());
}

// Guards against fonts read wrongly: the glyph table by Unicode, damaged files refused.
TEST_F(GraphicsTest, ConsoleFontsAreReadThroughTheirUnicodeTable) {
  // A PSF2 font of three 8 x 2 glyphs: 0 empty, 1 full, 2 the left column; glyph 1 is "?",
  // glyph 2 stands for U+2550 (code page 437 0xCD) and, after a sequence, nothing else.
  std::string f = {'\x72', '\xb5', '\x4a', '\x86'};
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) f += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  le32(0), le32(32), le32(1), le32(3), le32(2), le32(2), le32(8);
  f += std::string("\x00\x00\xFF\xFF\x80\x80", 6);
  f += std::string("\xFF", 1);
  f += std::string("?\xFF", 2);
  f += std::string("\xE2\x95\x90\xFE" "A\xFF", 6);
  const std::string path = (env.dir / "tiny.psf").string();
  std::ofstream(path, std::ios::binary) << f;
  platform::PsfFont font;
  ASSERT_EQ(font.load(path), "");
  EXPECT_EQ(font.width(), 8);
  EXPECT_EQ(font.height(), 2);
  EXPECT_TRUE(font.pixel(0xCD, 0, 1));
  EXPECT_FALSE(font.pixel(0xCD, 1, 1));
  EXPECT_TRUE(font.pixel('A', 5, 0));  // "A" only in a sequence: shown as "?"
  EXPECT_TRUE(font.pixel('?', 7, 1));
  EXPECT_FALSE(font.pixel('?', 8, 1));  // outside the glyph

  std::ofstream(path, std::ios::binary) << f.substr(0, 36);
  EXPECT_EQ(font.load(path), "file troncato");
  std::ofstream(path, std::ios::binary) << "not a font at all, just text";
  EXPECT_EQ(font.load(path), "non e` un font PSF");
  EXPECT_NE(font.load((env.dir / "missing.psf").string()), "");

  for (auto [file, h] : {std::pair{Graphics::kFont8, 8}, std::pair{Graphics::kFont16, 16}}) {
    ASSERT_EQ(font.load(file), "") << file;
    EXPECT_EQ(font.height(), h);
  }
}

// Guards against SDL's quiet fall-back to a driver without a screen passing for a display.
TEST(WindowBackend, WithoutADisplayOpenFailsWithAClearMessage) {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(v);
  auto window = platform::make_window_backend();
  EXPECT_EQ(window->open().rfind("nessun display grafico", 0), 0u);
  window->close();
  // A driver that shows nothing, even when asked for by name, is no display either.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const std::string why = window->open();
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(why.rfind("nessun display grafico", 0), 0u) << why;
  window->close();
  // A display named where no server answers: the reason in the suite's words, naming it, not
  // SDL's English ("x11 not available").
  setenv("DISPLAY", ":9876", 1);
  EXPECT_EQ(window->open(), "nessun display grafico: il server X :9876 (DISPLAY) non risponde");
  unsetenv("DISPLAY");
  window->close();
}
