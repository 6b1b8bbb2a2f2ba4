// The plot cursor, reached with "C" from the end menu after a sweep: differences in kHz and
// Hz, moves kept inside the plot, the frequency shown and sent, the plot left as it was.
#include <algorithm>

#include "anl_fixture.h"

using namespace qvnanl;

namespace {

// Everything after the sweep: "C", the cursor keys, Esc out of the cursor, Esc out of the end
// menu. Keys are 10 ms apart, so that the increment entry's discard of typed-ahead keys meets
// none.
struct CursorCase {
  const char* name;
  Form form;
  const char* keys;
  const char* delta;  // row 24 from column 1
  const char* freq;   // "FREQ: ..." at column 60 of row 24
};

const CursorCase kCases[] = {
    // Hertz steps of 300 Hz: marker at column 10, cursor at column 20, 30 units apart.
    {"hertz", {"0145", "000", "0", "N", "H", "300", "N"}, "I40\r-DI10\r+", " Delta = 3000 Hz ",
     "FREQ: T0145.005.7N"},
    // 25 kHz steps: three columns left of the marker at 50.
    {"kilohertz left", {}, "---", " Delta = -75 KHz", "FREQ: T0146.150.0N"},
    // 999 kHz over 500 samples: columns 1 and 501.
    {"wide", {"0001", "000", "0", "N", "K", "999", "N", "500"}, "I49\r-DI500\r+",
     " Delta = 499500 KHz", "FREQ: T0500.500.0N"},
    // Increment 10 at column 595 of 600 samples: 605 is beyond column 601, so it stays.
    {"edge", {"0100", "000", "0", "N", "K", "001", "N", "600"}, "I545\r+I10\r+",
     " Delta = 545 KHz", "FREQ: T0100.594.0N"},
    // Column 21 of 25 kHz steps from 145 MHz is 145.5000 MHz, attenuator off, narrow FM.
    {"column 21", {}, "I29\r-", " Delta = -725 KHz", "FREQ: T0145.500.0N"},
    // Lower-case "s" and "d" act like the capitals; the marker moves to the cursor.
    {"marker", {}, "+d", " Delta = 0 KHz", "FREQ: T0146.250.0N"},
};

}  // namespace

// Guards against wrong differences, cursor moves past the plot and wrong frequencies shown.
TEST_F(AnlTest, CursorShowsFrequencyAndDifference) {
  for (const CursorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    auto p = std::make_unique<LevelPort>();
    port = p.get();
    platform::set_serial_port(0, std::move(p));
    fresh_graphics();
    type_form(c.form);
    const uint64_t t = env.clock.now_ms() + kAfterSweep;
    type_at(type_at(t, std::string("C") + c.keys) + 10, "\x1b\x1b");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(shown(1, 24, static_cast<int>(std::string(c.delta).size())), c.delta);
    EXPECT_EQ(shown(60, 24, 18), c.freq);
  }
}

// Guards against the cursor's frequency not reaching the receiver, and lower-case mode
// letters changing the mode.
TEST_F(AnlTest, CursorTunesTheReceiverWithTheChosenMode) {
  type_form({});
  type_at(kAfterSweep, "C+s" "a" "U" "\x1b\x1b");
  EXPECT_EQ(run(), 0);
  ASSERT_GE(port->tunes.size(), 103u);
  EXPECT_EQ(port->tunes[101], "T0146.250.0N");  // column 51 with "s"
  EXPECT_EQ(port->tunes[102], "T0146.250.0U");  // "U" sets the mode and tunes
  EXPECT_EQ(port->tunes.size(), 103u);           // "a" did nothing
  EXPECT_STREQ(Modo, "U");
  EXPECT_EQ(shown(60, 24, 18), "FREQ: T0146.250.0U");
}

// Guards against a cursor line left on the plot, or one never drawn.
TEST_F(AnlTest, CursorLineIsDrawnAndTakenAwayAgain) {
  type_form({});
  type_at(kAfterSweep, "C");
  type_at(kAfterSweep + 5000, "\x1b\x1b");
  std::vector<uint8_t> during;
  // At a look at the keyboard while the cursor waits for its key.
  platform::set_key_pump([&] {
    const uint64_t now = platform::clock().now_ms();
    if (during.empty() && now > kAfterSweep + 100 && now < kAfterSweep + 5000) {
      const auto& f = platform::graphics().framebuffer();
      for (int y = 0; y <= 302; ++y) during.push_back(f.at(50, y));
    }
  });
  EXPECT_EQ(run(), 0);
  platform::set_key_pump(nullptr);
  ASSERT_EQ(during.size(), 303u);
  for (int y = 0; y <= 290; ++y) ASSERT_EQ(during[y], 10) << "y " << y;  // the cursor line
  for (int y = 290; y <= 302; ++y) ASSERT_EQ(during[y], 10) << "y " << y;  // the marker tick
  // Afterwards the column is the plot again: a bar (cyan, grid green) and nothing light green
  // below the frame.
  EXPECT_EQ(fb().at(50, 288), 3);
  for (int y = 291; y <= 302; ++y) EXPECT_EQ(fb().at(50, y), 0) << "y " << y;
  EXPECT_EQ(shown(1, 25, 29), std::string(29, ' '));  // the command list is gone
}

// Guards against a typed increment that is not a number changing the increment.
TEST_F(AnlTest, AnIncrementThatIsNotANumberLeavesItAsItWas) {
  type_form({});
  type_at(kAfterSweep, "CIabc\r+");
  type_at(kAfterSweep + 1000, "\x1b\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(shown(30, 23, 11), "Inc/Dec = 1");
  EXPECT_EQ(shown(60, 24, 18), "FREQ: T0146.250.0N");  // column 51
}

// Guards against the marker's tick coming back below the plot after the marker moved: a half
// saved while the tick stood in it must not bring the old tick back.
TEST_F(AnlTest, AMovedMarkerLeavesNoTickBehindAfterAHalfChange) {
  Form f;
  f.campioni = "400";  // typed over the field's "100"
  type_form(f);
  // To column 350 (right half), back to 40 (left half), marker there, out.
  type_at(kAfterSweep, "CI300\r+I310\r-D\x1b\x1b");
  EXPECT_EQ(run(), 0);
  for (int y = 291; y <= 302; ++y) {
    EXPECT_EQ(fb().at(50, y), 0) << "y " << y;
    EXPECT_EQ(fb().at(40, y), 0) << "y " << y;
  }
}

// Guards against a cursor on columns a sweep stopped at 2032 MHz never reached: a frequency
// of 0 MHz shown or sent, a difference to it. The sweep reached columns 1 to 5.
TEST_F(AnlTest, AfterAShortSweepTheCursorStaysOnTheColumnsReached) {
  Form f;
  f.mhz = "2031";
  f.khz = "900";
  type_form(f);
  type_at(kAfterSweep, "C");
  type_at(kAfterSweep + 1000, "+s");  // at the last column: "+" is not made
  type_at(kAfterSweep + 2000, "-U\x1b\x1b");
  std::vector<std::string> rows;
  platform::set_key_pump([&] {
    const std::string r = platform::screen().row_text(24);
    if (rows.empty() || rows.back() != r) rows.push_back(r);
  });
  EXPECT_EQ(run(), 0);
  platform::set_key_pump(nullptr);
  ASSERT_EQ(port->tunes.size(), 7u);
  EXPECT_EQ(port->tunes[5], "T2032.000.0N");
  EXPECT_EQ(port->tunes[6], "T2031.975.0U");
  for (const std::string& r : rows) EXPECT_EQ(r.find("T0000"), std::string::npos) << r;
  // The first cursor screen: column 5, the marker there too.
  const auto first = std::find_if(rows.begin(), rows.end(),
                                  [](const std::string& r) { return r.find("FREQ:") != std::string::npos; });
  ASSERT_NE(first, rows.end());
  EXPECT_EQ(first->substr(0, 16), " Delta = 0 KHz  ");
  EXPECT_EQ(first->substr(59, 18), "FREQ: T2032.000.0N");
  EXPECT_EQ(shown(1, 24, 16), " Delta = -25 KHz");
  EXPECT_EQ(shown(60, 24, 18), "FREQ: T2031.975.0U");
}

// Guards against the cursor's texts (the increment on row 23, the frequency over the sample
// count on row 24) staying through the next sweep, which they no longer describe.
TEST_F(AnlTest, ANewSweepClearsTheCursorsTexts) {
  type_form({});
  type_at(kAfterSweep, "C+\x1b\r");
  type_at(3 * kAfterSweep, "\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(port->tunes.size(), 202u);  // two sweeps of 101 columns
  EXPECT_EQ(shown(60, 24, 17), "100 Campionamenti");
  EXPECT_EQ(shown_row(23), std::string(80, ' '));
}
