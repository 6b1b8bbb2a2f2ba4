// The pure rules of the terminal backends: key translation, colours, cursor shape, glyphs for
// terminals without UTF-8, size message.
#include <gtest/gtest.h>

#include <set>

#include "platform/terminal/cp437.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal.h"

namespace t = platform::terminal;
namespace key = platform::key;

TEST(TerminalKeys, CharactersBecomeBiosCodes) {
  struct Case {
    char32_t ch;
    char32_t backspace;  // what the terminal's Backspace sends
    uint16_t bios;
  };
  const Case cases[] = {
      {27, 127, key::Esc},          {'\r', 127, key::Enter},     {'\n', 127, key::Enter},
      {'\t', 127, key::Tab},        {127, 127, key::Backspace},  {8, 127, key::CtrlBackspace},
      {8, 8, key::Backspace},       {127, 8, key::Backspace},    {'a', 127, 0x1E61},
      {'A', 127, 0x1E41},           {'1', 127, 0x0231},          {' ', 127, 0x3920},
      {'/', 127, 0x352F},
      {1, 127, 0x1E01},             {26, 127, 0x2C1A},           // Ctrl+A, Ctrl+Z
      {U'\u00E9', 127, 0x0082},     {U'\u00E0', 127, 0x0085},    // é, à: their code page bytes
      {U'\u2500', 127, 0x00C4},     {U'\u20AC', 127, 0},         // ─ has a byte, € has none
      {0, 127, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t::bios_code_for_char(c.ch, c.backspace), c.bios)
        << "char " << static_cast<uint32_t>(c.ch) << ", backspace "
        << static_cast<uint32_t>(c.backspace);
}

TEST(TerminalColours, ModeFollowsColoursAndPairs) {
  struct Case {
    t::Colors c;
    t::ColorMode mode;
  };
  const Case cases[] = {
      {{256, 65536}, t::ColorMode::Sixteen}, {{16, 256}, t::ColorMode::Sixteen},
      {{16, 64}, t::ColorMode::Eight},       {{8, 64}, t::ColorMode::Eight},
      {{8, 32}, t::ColorMode::Mono},         {{0, 0}, t::ColorMode::Mono},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t::color_mode(c.c), c.mode) << c.c.colors << " colours, " << c.c.pairs << " pairs";
}

// Every foreground/background combination needs its own pair, and none may be pair 0 (the
// terminal's default colours) where the colours are drawn by pairs.
TEST(TerminalColours, PairsAreDistinctAndAvoidTheDefaultPair) {
  std::set<int> sixteen, eight;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      int p = t::pair_number(fg, bg, t::ColorMode::Sixteen);
      EXPECT_GT(p, 0);
      EXPECT_LE(p, 128);
      sixteen.insert(p);
      if (fg < 8) eight.insert(t::pair_number(fg, bg, t::ColorMode::Eight));
    }
  }
  EXPECT_EQ(sixteen.size(), 128u);
  EXPECT_EQ(eight.size(), 64u);
  EXPECT_EQ(t::pair_number(15, 1, t::ColorMode::Eight), t::pair_number(7, 1, t::ColorMode::Eight));
}

TEST(TerminalColours, CellStyles) {
  using M = t::ColorMode;
  struct Case {
    uint8_t attr;
    M mode;
    t::CellStyle st;  // pair, bold, blink, reverse, dim, blank
  };
  const Case cases[] = {
      {0x07, M::Sixteen, {7, false, false, false, false, false}},
      {0x1F, M::Sixteen, {31, false, false, false, false, false}},
      {0x00, M::Sixteen, {128, false, false, false, false, false}},
      {0x8E, M::Sixteen, {14, false, true, false, false, false}},
      {0xF0, M::Sixteen, {112, false, true, false, false, false}},
      {0x1F, M::Eight, {15, true, false, false, false, false}},
      {0x70, M::Eight, {56, false, false, false, false, false}},
      {0x00, M::Eight, {7, false, false, false, false, true}},   // black on black: blank
      {0x08, M::Eight, {7, false, false, false, true, false}},   // dark grey on black: dim
      {0x07, M::Mono, {0, false, false, false, false, false}},
      {0x0F, M::Mono, {0, true, false, false, false, false}},
      {0x70, M::Mono, {0, false, false, true, false, false}},
      {0x1F, M::Mono, {0, true, false, true, false, false}},
      {0x77, M::Mono, {0, false, false, true, false, true}},
      {0x87, M::Mono, {0, false, true, false, false, false}},
  };
  for (const Case& c : cases) {
    t::CellStyle s = t::cell_style(c.attr, c.mode);
    SCOPED_TRACE(::testing::Message() << "attr 0x" << std::hex << int(c.attr) << " mode "
                                      << static_cast<int>(c.mode));
    EXPECT_EQ(s.pair, c.st.pair);
    EXPECT_EQ(s.bold, c.st.bold);
    EXPECT_EQ(s.blink, c.st.blink);
    EXPECT_EQ(s.reverse, c.st.reverse);
    EXPECT_EQ(s.dim, c.st.dim);
    EXPECT_EQ(s.blank, c.st.blank);
  }
}

TEST(TerminalCursor, VisibilityFollowsTheBiosShape) {
  struct Case {
    uint16_t shape;
    int visibility;
  };
  const Case cases[] = {
      {platform::kCursorUnderline, 1}, {platform::kCursorBlock, 2}, {platform::kCursorHidden, 0},
      {platform::kCursorHidden | platform::kCursorUnderline, 0},
      {0x0C0D, 1},  // monochrome underline
      {0x000D, 2},  // monochrome block
      {0x0407, 2},  // half block
      {0x0701, 2},  // start below end: wraps round, a block
  };
  for (const Case& c : cases)
    EXPECT_EQ(t::cursor_visibility(c.shape), c.visibility) << std::hex << c.shape;
}

// screen and tmux answer cvvis by blinking, not by showing a cursor civis hid: left so, every
// form there has no cursor.
TEST(TerminalCursor, CvvisThatDoesNotShowTheCursorIsFound) {
  struct Case {
    const char* term;
    const char* civis;
    const char* cvvis;
    bool shows;
  };
  const Case cases[] = {
      {"xterm", "\033[?25l", "\033[?12;25h", true},
      {"linux", "\033[?25l\033[?1c", "\033[?25h\033[?8c", true},
      {"screen, tmux-256color", "\033[?25l", "\033[34l", false},
      {"rxvt (no cvvis)", "\033[?25l", "", false},
      {"a civis of its own", "\033[7;x", "\033[8;x", true},
      {"mode 125 is not 25", "\033[?25l", "\033[?125h", false},
  };
  for (const Case& c : cases) EXPECT_EQ(t::cvvis_shows_cursor(c.civis, c.cvvis), c.shows) << c.term;
}

// Without UTF-8 every frame glyph needs a line of the terminal's own set, the shades and the
// full block (the meter bar, the big digits) its checkerboard and block, and every other
// glyph a readable ASCII stand-in: a byte sent as UTF-8 there is mojibake.
TEST(TerminalGlyphs, FramesUseTheLineSetAndTheRestNearestAscii) {
  const std::pair<uint8_t, char> lines[] = {
      {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xDA, 'l'}, {0xC9, 'l'},
      {0xBF, 'k'}, {0xBB, 'k'}, {0xC0, 'm'}, {0xC8, 'm'}, {0xD9, 'j'}, {0xBC, 'j'},
      {0xC3, 't'}, {0xCC, 't'}, {0xB4, 'u'}, {0xB9, 'u'}, {0xC2, 'w'}, {0xCB, 'w'},
      {0xC1, 'v'}, {0xCA, 'v'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xD5, 'l'}, {0xBD, 'j'},
      {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'}, {0xDF, 0},   {0xDC, 0},
      {0xDD, 0},   {'A', 0},
  };
  for (const auto& [b, letter] : lines)
    EXPECT_EQ(t::line_drawing_letter(b), letter) << std::hex << int(b);
  // Every frame glyph of code page 437 (0xB3-0xDA) has a line.
  for (int b = 0xB3; b <= 0xDA; ++b) EXPECT_NE(t::line_drawing_letter(uint8_t(b)), 0) << b;

  const std::pair<uint8_t, char> ascii[] = {
      {0xDB, '#'}, {0xDF, '"'}, {0xDC, '_'}, {0xB0, '.'}, {0xB1, ':'}, {0xB2, '%'},
      {0x82, 'e'}, {0x85, 'a'}, {0x8D, 'i'}, {0x95, 'o'}, {0x97, 'u'}, {0x80, 'C'},
      {0xC4, '-'}, {0xBA, '|'}, {0xC9, '+'}, {0xF8, 'o'}, {0x18, '^'}, {0x19, 'v'},
      {0x10, '>'}, {0x11, '<'}, {0x00, ' '}, {0xFF, ' '}, {'A', 'A'}, {'~', '~'},
  };
  for (const auto& [b, c] : ascii) EXPECT_EQ(platform::cp437_ascii(b), c) << std::hex << int(b);
  for (int b = 0; b < 256; ++b) {
    char c = platform::cp437_ascii(uint8_t(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
  }
}

// The size message in a narrow window: cut in the middle of a word (the terminal's own wrap)
// it reads as nonsense, and lines beyond the window's last row would scroll it away.
TEST(TerminalSize, MessageWrapsAtWordEndsWithinTheWindow) {
  struct Case {
    int cols, rows;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {79, 25, {"Finestra troppo piccola (79 x 25): servono 80 x 25 caratteri."}},
      {40, 10, {"Finestra troppo piccola (40 x 10):", "servono 80 x 25 caratteri."}},
      {20, 5, {"Finestra troppo", "piccola (20 x 5):", "servono 80 x 25", "caratteri."}},
      {30, 8, {"Finestra troppo piccola", "(30 x 8): servono 80 x 25", "caratteri."}},
      {17, 2, {"Finestra troppo", "piccola (17 x 2):"}},
      {6, 3, {"Finest", "ra", "troppo"}},  // a word longer than the window is cut
      {0, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cols << " x " << c.rows);
    EXPECT_EQ(t::wrap_words(t::too_small_words(c.cols, c.rows), c.cols, c.rows), c.lines);
  }
}

TEST(TerminalSize, MessageNamesBothSizesOnOneShortLine) {
  std::string m = t::too_small_message(79, 24);
  EXPECT_NE(m.find("79 x 24"), std::string::npos) << m;
  EXPECT_NE(m.find("80 x 25"), std::string::npos) << m;
  // Readable even in a 79-column window, where the size check stops the program.
  EXPECT_LT(m.size(), 79u);
  EXPECT_NE(t::too_small_message(200, 10).find("200 x 10"), std::string::npos);
}
