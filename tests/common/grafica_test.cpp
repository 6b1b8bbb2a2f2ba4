// The screen primitives: message line centring, frame geometry and its bars, the flag, the
// column-80 stop of attribute output, the cursor shapes and the signature line.
#include "common/grafica.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_env.h"

namespace {

struct GraficaTest : ::testing::Test {
  TestEnv env;

  // Every cell '.' in light grey on black, so untouched cells show.
  void fill_dots() {
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) env.screen().at(x, y) = {'.', 0x07};
  }
  std::string block(int x, int y1, int y2, int len) const {
    std::string out;
    for (int y = y1; y <= y2; ++y) out += env.text(x, y, len) + "\n";
    return out;
  }
};

TEST_F(GraficaTest, Vis25CentresWithTheOddBlankOnTheLeftAndRepaintsTheWholeLine) {
  // Guards against an off-by-one in the centring or a message that leaves old text around it.
  struct Case {
    std::string text;
    int first_col;
  };
  const Case cases[] = {
      {"ABC", 40},                 // 38 blanks, ABC at 40-42, 37 blanks
      {"ABCD", 39},                // even remainder: 37 and 37
      {std::string(78, 'M'), 2},  // fills columns 2 to 79 exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fill_dots();
    gotoxy(5, 7);
    vis_25(c.text.c_str(), 4, 7);
    const int len = static_cast<int>(c.text.size());
    std::string want = "." + std::string(static_cast<size_t>(c.first_col - 2), ' ') + c.text;
    want += std::string(static_cast<size_t>(79 - (c.first_col + len - 1)), ' ') + ".";
    EXPECT_EQ(env.row(25), want);
    for (int x = 2; x <= 79; ++x) EXPECT_EQ(env.attr(x, 25), 0x74) << "column " << x;
    EXPECT_EQ(env.attr(1, 25), 0x07);
    EXPECT_EQ(env.attr(80, 25), 0x07);
    EXPECT_EQ(wherex(), 5);
    EXPECT_EQ(wherey(), 7);
  }
}

TEST_F(GraficaTest, Canc25RemovesTheTextButKeepsTheMessageColours) {
  // Guards against canc_25 repainting colours: it writes characters only.
  vis_25("Errore", 4, 7);
  gotoxy(3, 4);
  canc_25();
  EXPECT_EQ(env.text(2, 25, 78), std::string(78, ' '));
  EXPECT_EQ(env.attr(40, 25), 0x74);
  EXPECT_EQ(wherex(), 3);
  EXPECT_EQ(wherey(), 4);
}

TEST_F(GraficaTest, BoxColoreDrawsTheEdgesOnlyInItsColours) {
  // Guards against a frame that paints its inside or misplaces a corner.
  fill_dots();
  box_colore(60, 6, 74, 9, 14, 2);
  EXPECT_EQ(block(59, 5, 10, 17),
            ".................\n"
            ".╔═════════════╗.\n"
            ".║.............║.\n"
            ".║.............║.\n"
            ".╚═════════════╝.\n"
            ".................\n");
  for (auto [x, y] : {std::pair{60, 6}, {74, 6}, {60, 9}, {74, 9}, {67, 6}, {60, 8}, {74, 7}})
    EXPECT_EQ(env.attr(x, y), 0x2E) << x << "," << y;
  EXPECT_EQ(env.attr(67, 7), 0x07);
}

TEST_F(GraficaTest, OneRowAndOneColumnFramesPaintBars) {
  // Guards against the bar geometry the fields rely on: y1 == y2 gives a one-row bar of
  // x2 - x1 + 1 cells, x1 == x2 still covers two columns.
  struct Case {
    int x2;
    int first, last;  // the painted columns
  };
  const Case cases[] = {{12, 10, 12}, {10, 10, 11}, {14, 10, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x2);
    fill_dots();
    box_colore(10, 3, c.x2, 3, 2, 2);
    for (int x = 8; x <= 16; ++x) {
      const bool painted = x >= c.first && x <= c.last;
      EXPECT_EQ(env.attr(x, 3), painted ? 0x22 : 0x07) << "column " << x;
    }
    EXPECT_EQ(env.row(2), std::string(80, '.'));
    EXPECT_EQ(env.row(4), std::string(80, '.'));
  }
}

TEST_F(GraficaTest, BandieraGivesThreeBandsOfEqualWidthAndLeavesTheCursorAfterThem) {
  // Guards against a band overlapping the next by more than the shared column.
  fill_dots();
  bandiera(20, 23, 15);
  for (int y : {23, 24}) {
    for (int x = 19; x <= 66; ++x) {
      uint8_t want = x < 20 || x > 64 ? 0x07 : x <= 34 ? 0x22 : x <= 49 ? 0x77 : 0x44;
      EXPECT_EQ(env.attr(x, y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(env.row(22), std::string(80, '.'));
  EXPECT_EQ(env.row(25), std::string(80, '.'));
  EXPECT_EQ(wherex(), 65);
  EXPECT_EQ(wherey(), 24);
}

TEST_F(GraficaTest, AttributeOutputStopsAtColumn80) {
  // Guards against attribute output wrapping to the next row.
  gotoxy(78, 1);
  puts_attr("ABCD", 15, 1);
  EXPECT_EQ(env.text(78, 1, 3), "ABD");
  EXPECT_EQ(wherex(), 80);
  EXPECT_EQ(wherey(), 1);
  EXPECT_EQ(env.row(2), std::string(80, ' '));
}

TEST_F(GraficaTest, CursoreKnowsThreeShapesAndIgnoresOtherValues) {
  // Guards against an unknown value changing the shape.
  struct Case {
    int modo;
    uint16_t shape;
  };
  const Case cases[] = {{0, platform::kCursorHidden},
                        {1, platform::kCursorBlock},
                        {2, platform::kCursorUnderline},
                        {3, platform::kCursorUnderline},
                        {-1, platform::kCursorUnderline}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modo);
    cursore(2);
    cursore(c.modo);
    EXPECT_EQ(env.screen().cursor_shape(), c.shape);
  }
}

TEST_F(GraficaTest, ConsoleRoutinesUseTheConsoleAttribute) {
  // Guards against cls, box or rev_msg writing in a fixed colour, rev_msg leaving the high
  // intensity on, or its line end missing for modo 1 (the fields put the cursor back after it).
  env.screen().at(1, 1).attr = 0x17;
  grafica_init();  // the normal attribute comes from the cell under the cursor
  EXPECT_EQ(normal_attr(), 0x17);
  fill_dots();
  gotoxy(9, 9);
  cls();
  EXPECT_EQ(env.row(13), std::string(80, ' '));
  EXPECT_EQ(env.attr(80, 25), 0x17);
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 1);

  box(3, 2, 6, 4);
  EXPECT_EQ(block(3, 2, 4, 4), "╔══╗\n║  ║\n╚══╝\n");
  EXPECT_EQ(env.attr(6, 4), 0x17);

  struct Case {
    int modo;
    int x, y;  // the cursor after it
  };
  for (const Case& c : {Case{0, 11, 7}, Case{1, 1, 8}}) {
    SCOPED_TRACE(c.modo);
    gotoxy(10, 7);
    rev_msg(c.modo, " ");
    EXPECT_EQ(env.attr(10, 7), 0x1F);
    EXPECT_EQ(wherex(), c.x);
    EXPECT_EQ(wherey(), c.y);
    EXPECT_EQ(console_attr(), 0x17);
  }
  env.screen().reset();
  grafica_init();  // back to light grey on black for the tests after this one
}

TEST_F(GraficaTest, ByCentresTheSignatureOnRow24InTheColoursAlreadyThere) {
  // Guards against the signature repainting the frame's colours or moving the cursor.
  box_colore(1, 1, 80, 24, 14, 1);
  gotoxy(10, 12);
  by();
  const std::string firma = "QUORVAN ver 3.01  By T.Brugola  Q5-2047";
  EXPECT_EQ(env.text(22, 24, 39), firma);
  std::string edge;
  for (int i = 0; i < 20; ++i) edge += "═";
  EXPECT_EQ(env.text(2, 24, 20), edge);    // the odd blank goes left, as on the message line
  EXPECT_EQ(env.text(61, 24, 19), edge.substr(0, 19 * 3));
  EXPECT_EQ(env.attr(22, 24), 0x1E);
  EXPECT_EQ(env.attr(60, 24), 0x1E);
  EXPECT_EQ(wherex(), 10);
  EXPECT_EQ(wherey(), 12);
}

}  // namespace
