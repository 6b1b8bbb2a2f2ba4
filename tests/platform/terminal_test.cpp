// The pure rules of the terminal backends: key translation, colours, cursor shape, size message.
#include <gtest/gtest.h>

#include <set>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace t = platform::terminal;
namespace key = platform::key;

TEST(TerminalKeys, FunctionKeysBecomeBiosCodes) {
  struct Case {
    const char* name;
    uint16_t bios;
  };
  const Case cases[] = {
      {"KEY_UP", key::Up},       {"KEY_DOWN", key::Down},     {"KEY_LEFT", key::Left},
      {"KEY_RIGHT", key::Right}, {"KEY_HOME", key::Home},     {"KEY_END", key::End},
      {"KEY_PPAGE", key::PgUp},  {"KEY_NPAGE", key::PgDn},    {"KEY_IC", key::Ins},
      {"KEY_DC", key::Del},      {"KEY_ENTER", key::Enter},   {"KEY_BACKSPACE", key::Backspace},
      {"KEY_BTAB", key::ShiftTab}, {"KEY_F(1)", key::F1},     {"KEY_F(10)", key::F10},
      {"KEY_F(12)", 0x8600},     {"KEY_F(13)", 0x5400},       {"KEY_A1", key::Home},
      {"KEY_C3", key::PgDn},     {"KEY_B2", 0x4C00},
      {"KEY_MOUSE", 0},          {"KEY_RESIZE", 0},  // no BIOS key: dropped
  };
  for (const Case& c : cases) {
    int code = t::curses_key_by_name(c.name);
    ASSERT_GE(code, 0) << c.name;
    EXPECT_EQ(t::bios_code_for_function_key(code), c.bios) << c.name;
  }
  EXPECT_EQ(t::curses_key_by_name("KEY_NOSUCH"), -1);
}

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

TEST(TerminalSize, MessageNamesBothSizesOnOneShortLine) {
  std::string m = t::too_small_message(79, 24);
  EXPECT_NE(m.find("79 x 24"), std::string::npos) << m;
  EXPECT_NE(m.find("80 x 25"), std::string::npos) << m;
  // Readable even in a 79-column window, where the size check stops the program.
  EXPECT_LT(m.size(), 79u);
  EXPECT_NE(t::too_small_message(200, 10).find("200 x 10"), std::string::npos);
}
