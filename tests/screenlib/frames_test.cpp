// Frames, the message line, tones and the key reader.
#include "screenlib/frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "platform/platform.h"
#include "screenlib/library.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"
#include "tests/support/test_env.h"

namespace k = platform::key;

namespace {

std::string rep(const char* s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

struct FramesTest : ::testing::Test {
  TestEnv env;
  FramesTest() {
    Reset_Library();
    Calibrate_Delay();
  }
  std::vector<int> tones() const {
    std::vector<int> t;
    for (const auto& e : env.speaker.events) t.push_back(e.hz);
    return t;
  }
};

TEST_F(FramesTest, FullWidthSingleFrame) {
  // Guards against a frame one cell short, an interior not cleared, or the wrong colours.
  Draw_Frame(1, 1, 80, 22, 1, "NR", "", Blue);
  EXPECT_EQ(env.row(1), "┌" + rep("─", 78) + "┐");
  EXPECT_EQ(env.row(2), "│" + std::string(78, ' ') + "│");
  EXPECT_EQ(env.row(21), "│" + std::string(78, ' ') + "│");
  EXPECT_EQ(env.row(22), "└" + rep("─", 78) + "┘");
  EXPECT_EQ(env.row(23), std::string(80, ' '));
  EXPECT_EQ(env.attr(2, 2), Blue);
  EXPECT_EQ(env.attr(79, 21), Blue);
  EXPECT_EQ(env.attr(1, 1), (Normal & 0x0F) | Blue) << "border foreground over the background";
  EXPECT_EQ(env.attr(80, 22), (Normal & 0x0F) | Blue);
  EXPECT_EQ(Background, Blue);
}

TEST_F(FramesTest, StylesTable) {
  // Guards against a style drawn with another style's characters.
  struct Row {
    int style;
    const char* tl;
    const char* h;
    const char* tr;
    const char* v;
    const char* bl;
    const char* br;
  } rows[] = {
      {0, "░", "░", "░", "░", "░", "░"}, {1, "┌", "─", "┐", "│", "└", "┘"},
      {2, "╔", "═", "╗", "║", "╚", "╝"}, {3, "+", "-", "+", "|", "+", "+"},
      {4, "+", "=", "+", "|", "+", "+"}, {5, "*", "*", "*", "*", "*", "*"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.style);
    Clr_Scr();
    Draw_Frame(3, 2, 5, 4, static_cast<int16_t>(r.style), "N", "", Green);
    EXPECT_EQ(env.text(3, 2, 5), std::string(r.tl) + rep(r.h, 3) + r.tr);
    EXPECT_EQ(env.text(3, 3, 5), std::string(r.v) + "   " + r.v);
    EXPECT_EQ(env.text(3, 5, 5), std::string(r.bl) + rep(r.h, 3) + r.br);
  }
}

TEST_F(FramesTest, TitlePlacesTable) {
  // Guards against titles that overwrite a corner or sit off centre.
  struct Row {
    const char* attrs;
    const char* title;
    int col;  // where the title with its two blanks starts; 0 for none
    const char* shown;
  } rows[] = {
      {"NR", "  ABCD  ", 38, " ABCD "},  // x + 37
      {"NRL", "ABCD", 3, " ABCD "},
      {"NRl", "ABCD", 3, " ABCD "},
      {"NRR", "ABCD", 73, " ABCD "},  // last character at x + w - 3 = 78
      {"NRx", "ABC", 38, " ABC "},  // (80 - 5) / 2 = 37, odd blank to the right
      {"NR", "   ", 0, nullptr},
      {"NR", "", 0, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.attrs) + "/" + r.title);
    Clr_Scr();
    Draw_Frame(1, 1, 80, 5, 1, r.attrs, r.title, Blue);
    if (r.col == 0) {
      EXPECT_EQ(env.row(1), "┌" + rep("─", 78) + "┐");
      continue;
    }
    EXPECT_EQ(env.text(r.col, 1, static_cast<int>(std::string(r.shown).size())), r.shown);
    EXPECT_EQ(env.attr(r.col, 1), Reverse) << "title letter R";
    EXPECT_EQ(env.text(r.col - 1, 1, 1), "─");
  }
}

TEST_F(FramesTest, LongTitleStaysBetweenTheCorners) {
  // Guards against a long title (a long file name) overwriting the corners or the next row.
  const std::string name(100, 'n');
  for (const char* attrs : {"NR", "NRL", "NRR"}) {
    SCOPED_TRACE(attrs);
    Clr_Scr();
    Draw_Frame(1, 1, 80, 5, 1, attrs, name.c_str(), Blue);
    EXPECT_EQ(env.row(1), "┌─ " + std::string(74, 'n') + " ─┐");
    EXPECT_EQ(env.row(2), "│" + std::string(78, ' ') + "│");
  }
  Clr_Scr();
  Draw_Frame(1, 1, 6, 3, 1, "NR", "T", Blue);
  EXPECT_EQ(env.text(1, 1, 6), "┌────┐") << "no room for a title";
}

TEST_F(FramesTest, MonochromeBorderKeepsItsAttribute) {
  // Guards against a mono border blended into an invisible colour.
  platform::set_display(std::make_unique<platform::NullDisplay>(false));
  Get_Video_Mode("");
  Draw_Frame(1, 1, 10, 3, 2, "HN", "t", Black);
  EXPECT_EQ(env.attr(1, 1), VidHigh);
  EXPECT_EQ(env.attr(5, 1), Normal) << "title letter N";
}

TEST_F(FramesTest, MessageLine) {
  // Guards against a message line left dirty or drawn off centre.
  Message("ab");
  EXPECT_EQ(env.row(25), std::string(39, ' ') + "ab" + std::string(39, ' '));
  EXPECT_EQ(env.attr(1, 25), Reverse);
  EXPECT_EQ(env.attr(80, 25), Reverse);
  Message("");
  EXPECT_EQ(env.row(25), std::string(80, ' '));
  EXPECT_EQ(env.attr(1, 25), Normal);
  EXPECT_EQ(env.attr(80, 25), Normal);
  Message(std::string(90, 'x').c_str());
  EXPECT_EQ(env.row(25), std::string(80, 'x'));
  EXPECT_EQ(env.row(24), std::string(80, ' ')) << "a long text does not spill";
}

TEST_F(FramesTest, ConvergingMessageEndsCentred) {
  // Guards against the two halves meeting off by a column.
  Cnvg_Mess("Error - (Help_File) could not find file x.");
  char want[81];
  Cen("Error - (Help_File) could not find file x.", want, 80);
  EXPECT_EQ(env.screen().row_bytes(25), std::string(want));
  EXPECT_EQ(env.attr(1, 25), Reverse);
  Cnvg_Mess("");
  EXPECT_EQ(env.attr(1, 25), Normal);
}

TEST_F(FramesTest, ConvergingMessageHalvesComeFromTheEdges) {
  // Guards against the halves sliding in from the wrong side.
  struct Watch : platform::Clock {
    std::vector<std::string> rows;
    void pause_ms(int64_t) override { rows.push_back(platform::screen().row_bytes(25)); }
    uint64_t now_ms() override { return 0; }
    std::tm local_time() override { return {}; }
  };
  auto w = std::make_unique<Watch>();
  Watch& ref = *w;
  platform::set_clock(std::move(w));
  std::string line = std::string(40, 'L') + std::string(40, 'R');
  Cnvg_Mess(line.c_str());
  ASSERT_EQ(ref.rows.size(), 40u);
  EXPECT_EQ(ref.rows[0].substr(0, 1), "L");
  EXPECT_EQ(ref.rows[0].substr(79, 1), "R");
  EXPECT_EQ(ref.rows[0].substr(1, 78), std::string(78, ' '));
  EXPECT_EQ(ref.rows[39], line);
}

TEST_F(FramesTest, TonesTable) {
  // Guards against tones of the wrong pitch or a speaker left sounding.
  Beep_Hi();
  EXPECT_EQ(tones(), (std::vector<int>{2000, 0}));
  env.speaker.events.clear();
  Beep_Lo();
  EXPECT_EQ(tones(), (std::vector<int>{100, 0}));
  env.speaker.events.clear();
  Warble(2);
  EXPECT_EQ(tones(), (std::vector<int>{1000, 500, 1000, 500, 0}));
  env.speaker.events.clear();
  Warble(0);
  EXPECT_EQ(tones(), (std::vector<int>{0}));
  env.speaker.events.clear();
  Hi_Mess("x");
  EXPECT_EQ(tones(), (std::vector<int>{2000, 0}));
  env.speaker.events.clear();
  Lo_Mess("x");
  EXPECT_EQ(tones(), (std::vector<int>{100, 0}));
  env.speaker.events.clear();
  Beep_Bomb();
  std::vector<int> t = tones();
  ASSERT_EQ(t.size(), 4801u + 200u + 1u);
  EXPECT_EQ(t.front(), 5000);
  EXPECT_EQ(t[4800], 200);
  EXPECT_EQ(t[4801], 50);
  EXPECT_EQ(t[4802], 1000);
  EXPECT_EQ(t.back(), 0);
}

TEST_F(FramesTest, BombMessEndsTheProgram) {
  // Guards against the fatal exit carrying on.
  try {
    Bomb_Mess("fatal");
    ADD_FAILURE() << "did not end";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_NE(env.row(25).find("fatal"), std::string::npos);
}

TEST_F(FramesTest, KeyCodesTable) {
  // Guards against keys without a character coming back positive or as 0.
  struct Row {
    uint16_t bios;
    int16_t want;
  } rows[] = {
      {k::Enter, 13},     {k::Esc, 27},          {k::Tab, 9},    {k::Backspace, 8},
      {k::CtrlBackspace, 127}, {k::ShiftTab, -15}, {k::Home, -71}, {k::Up, -72},
      {k::PgUp, -73},     {k::Left, -75},        {k::Right, -77}, {k::End, -79},
      {k::Down, -80},     {k::PgDn, -81},        {k::Ins, -82},  {k::Del, -83},
      {k::F1, -59},       {platform::key_for_char('a'), 97}, {platform::key_for_char(0xE9), 0xE9},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bios);
    env.keys.keys({r.bios});
    EXPECT_EQ(Get_One_Char(), r.want);
    EXPECT_EQ(CurKey, r.want);
  }
}

}  // namespace
