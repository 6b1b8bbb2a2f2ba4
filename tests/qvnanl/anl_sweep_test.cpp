// Sweeps of the whole program on the framebuffer: bars, labels, the upper limit, the pacing
// of level requests, pause and repeat, the files written after a sweep.
#include <algorithm>

#include "anl_fixture.h"
#include "platform/terminal/cp437.h"
#include "platform/files/files.h"
#include "screenlib/video.h"
#include "sim/sim_port.h"

using namespace qvnanl;

namespace {

int level_of(char c) { return c - 'A' + 1; }

bool bar_pixel(const platform::Framebuffer& fb, int x, int y) { return fb.at(x, y) == 3; }

// Keeps a copy of every frame shown at once (before waits that must show it).
struct Snapshots : TextAtClose {
  using TextAtClose::TextAtClose;
  void update(platform::Framebuffer& fb, bool now) override {
    if (now) frames.emplace_back(fb.data(), fb.data() + 640 * 480);
  }
  std::vector<std::vector<uint8_t>> frames;
};

}  // namespace

// Guards against bars in the wrong column or of the wrong height, and a missing end label.
TEST_F(AnlTest, HundredSamplesGiveHundredAndOneBarsAndTheEndLabel) {
  type_form({});
  type_at(kAfterSweep, "\x1b");
  EXPECT_EQ(run(), 0);

  ASSERT_EQ(port->tunes.size(), 101u);
  EXPECT_EQ(port->tunes.front(), "T0145.000.0N");
  EXPECT_EQ(port->tunes.back(), "T0147.500.0N");
  for (int col = 1; col <= 101; ++col) {
    SCOPED_TRACE("column " + std::to_string(col));
    const long f = 1450000 + 250L * (col - 1);
    EXPECT_EQ(freq_mem[col], f);
    const int top = 289 - 18 * level_of(port->level(f));
    // The grid is drawn again over the bars, so grid pixels may stand inside a bar.
    for (int y = top; y <= 288; ++y)
      ASSERT_NE(fb().at(col, y), 0) << "y " << y;
    for (int y = 19; y < top; ++y) ASSERT_FALSE(bar_pixel(fb(), col, y)) << "y " << y;
    EXPECT_TRUE(bar_pixel(fb(), col, 288) || fb().at(col, 288) == 2);
  }
  for (int y = 19; y <= 288; ++y) ASSERT_FALSE(bar_pixel(fb(), 102, y)) << "y " << y;
  // Frame from (0, 0) to (num_camp + 3, 290) in light green.
  for (int y = 0; y <= 290; ++y) {
    ASSERT_EQ(fb().at(0, y), 10);
    ASSERT_EQ(fb().at(103, y), 10);
  }

  EXPECT_EQ(shown(15, 1, 12), "T0147.500.0N");
  EXPECT_EQ(shown(1, 1, 12), "T0145.000.0N");
  EXPECT_EQ(shown(60, 24, 17), "100 Campionamenti");
  EXPECT_EQ(shown(30, 25, 34), "ESC esci. C cursore. ENTER ripeti.");
  // Esc in the end menu went back to a blank text screen: those texts belonged to the plot.
  EXPECT_FALSE(platform::graphics().is_open());
  EXPECT_EQ(env.rows(1, 25), std::string(24, '\n'));
  // The same label on the graphics screen, as text cells of 8 x 16 pixels.
  platform::Graphics ref(std::make_unique<platform::FramebufferOnly>());
  ASSERT_EQ(ref.open(), "");
  ref.cell_text(15, 1, "T0147.500.0N", 7, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 14 * 8; x < 26 * 8; ++x)
      ASSERT_EQ(fb().at(x, y), ref.framebuffer().at(x, y)) << x << "," << y;
}

// Guards against a sweep that tunes above the receiver's top or ends before it, and against
// the error signal going unseen on the graphics screen.
TEST_F(AnlTest, SweepEndingAbove2032MhzStopsAtTheTop) {
  auto shots = std::make_unique<Snapshots>(at_close);
  Snapshots& seen = *shots;
  platform::set_graphics_backend(std::move(shots));
  Form f;
  f.mhz = "2031";
  f.khz = "900";
  type_form(f);
  type_at(kAfterSweep, "\x1b");
  EXPECT_EQ(run(), 0);

  ASSERT_EQ(port->tunes.size(), 5u);
  EXPECT_EQ(port->tunes.back(), "T2032.000.0N");
  EXPECT_EQ(freq_int, 20320000);
  EXPECT_EQ(freq_mem[5], 20320000);
  EXPECT_EQ(shown(15, 1, 12), "T2032.000.0N");
  // The end menu clears the row of the limit's message: no remains of it beside the menu.
  EXPECT_EQ(shown_row(25), std::string(29, ' ') + "ESC esci. C cursore. ENTER ripeti." + std::string(17, ' '));
  // The error signal sounded (ten high-low pairs) and left the graphics screen as it was.
  int high = 0;
  for (const auto& e : env.speaker.events) high += e.hz == 2000;
  EXPECT_EQ(high, 10);
  for (int y = 19 * 16; y < 23 * 16; ++y)
    for (int x = 14 * 8; x < 66 * 8; ++x) ASSERT_EQ(fb().at(x, y), 0) << x << "," << y;
  // While it sounded, the ERRORE rows and the message were on the graphics screen.
  platform::Graphics ref(std::make_unique<platform::FramebufferOnly>());
  ASSERT_EQ(ref.open(), "");
  ref.cell_text(15, 24, platform::utf8_to_cp437("╚══════╝ ╚═╝╚═══╝"), Reverse & 15, Reverse >> 4 & 7);
  ref.cell_text(19, 25, " La frequenza", Reverse & 15, Reverse >> 4 & 7);  // centred in 80
  auto shows = [&](const std::vector<uint8_t>& shot, int col, int row, int n) {
    for (int y = (row - 1) * 16; y < row * 16; ++y)
      for (int x = (col - 1) * 8; x < (col - 1 + n) * 8; ++x)
        if (shot[static_cast<size_t>(y) * 640 + x] != ref.framebuffer().at(x, y)) return false;
    return true;
  };
  ASSERT_GE(seen.frames.size(), 2u);
  const auto& during = seen.frames[seen.frames.size() - 2];
  EXPECT_TRUE(shows(during, 15, 24, 17));
  EXPECT_TRUE(shows(during, 19, 25, 13));
}

// Guards against too few or too many settling requests for small delays.
TEST_F(AnlTest, SettlingRequestsPerStepFollowTheDelay) {
  struct Row {
    const char* rit;
    int per_step;
  };
  for (Row r : {Row{"0", 1}, Row{"1", 1}, Row{"2", 1}, Row{"3", 2}, Row{"10", 9}}) {
    SCOPED_TRACE(std::string("rit ") + r.rit);
    auto p = std::make_unique<LevelPort>();
    LevelPort& lp = *p;
    platform::set_serial_port(0, std::move(p));
    type_form({});
    type_at(env.clock.now_ms() + 10 * kAfterSweep, "\x1b");
    EXPECT_EQ(run({"qvnanl", "0", r.rit}), 0);
    ASSERT_EQ(lp.requests.size(), 101u);
    for (int n : lp.requests) ASSERT_EQ(n, r.per_step);
  }
}

// Guards against a sweep that hangs on a silent receiver or plots a bar without a level, and
// against a report blanked before it was ever shown.
TEST_F(AnlTest, NoLevelReplyReportsAfter502RequestsAndGoesOn) {
  auto shots = std::make_unique<Snapshots>(at_close);
  Snapshots& seen = *shots;
  platform::set_graphics_backend(std::move(shots));
  port->level = [](long) { return 'x'; };
  type_form({});
  type_at(kAfterSweep * 100, "\x1b");
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(port->requests.size(), 101u);
  for (int n : port->requests) ASSERT_EQ(n, 1 + 502);  // one settling request, then 502
  EXPECT_GE(env.speaker.bells(), 101);
  for (int col = 1; col <= 101; ++col)
    for (int y = 19; y <= 288; ++y) ASSERT_FALSE(bar_pixel(fb(), col, y));
  EXPECT_EQ(livello_mem[1], 0);
  // The report, row 25 from column 1, was on the graphics screen for a while at each step.
  int with_report = 0;
  for (const auto& f : seen.frames) {
    bool text = false;
    for (int y = 24 * 16; y < 25 * 16 && !text; ++y)
      for (int x = 0; x < 29 * 8 && !text; ++x) text = f[static_cast<size_t>(y) * 640 + x] != 0;
    with_report += text;
  }
  EXPECT_GE(with_report, 101);
  EXPECT_EQ(shown(1, 25, 29), std::string(29, ' '));  // and blanked again
}

// Guards against "%" being waited for like a missing reply.
TEST_F(AnlTest, NoSignalEndsTheWaitAfterOneMoreRequest) {
  port->level = [](long) { return '%'; };
  type_form({});
  type_at(kAfterSweep, "\x1b");
  EXPECT_EQ(run(), 0);
  for (int n : port->requests) ASSERT_EQ(n, 2);
}

// Guards against lower-case "p" pausing, and against "P" not stopping the receiver traffic.
TEST_F(AnlTest, CapitalPPausesUntilTheNextKey) {
  type_form({});
  type_at(500, "p");
  type_at(1000, "P");
  type_at(60000, "\r");
  type_at(kAfterSweep, "\x1b");
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(port->tunes.size(), 101u);  // the sweep went on to its end
  uint64_t longest = 0;
  for (size_t i = 1; i < port->data_times.size(); ++i)
    longest = std::max(longest, port->data_times[i] - port->data_times[i - 1]);
  EXPECT_GE(longest, 58000u);
  EXPECT_EQ(shown(30, 25, 34), "ESC esci. C cursore. ENTER ripeti.");
}

// Guards against a lower-case "c" in the end menu opening the cursor.
TEST_F(AnlTest, LowerCaseCInTheEndMenuDoesNothing) {
  type_form({});
  type_at(kAfterSweep, "c\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(shown(1, 24, 19), "Freq.= T0147.500.0N");  // no difference written over it
  EXPECT_EQ(env.keys.remaining(), 0u);
}

// Guards against Esc during a sweep leaving the graphics screen open or the sweep going on.
TEST_F(AnlTest, EscDuringTheSweepEndsTheProgram) {
  type_form({});
  type_at(700, "\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_LT(port->tunes.size(), 101u);
  EXPECT_FALSE(platform::graphics().is_open());
  EXPECT_EQ(env.rows(1, 25), std::string(24, '\n'));
}

// Guards against a repeat that starts where the last sweep ended instead of the start.
TEST_F(AnlTest, EnterRepeatsTheSweepFromTheStartFrequency) {
  type_form({});
  type_at(kAfterSweep, "\r");
  type_at(2 * kAfterSweep, "\x1b");
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(port->tunes.size(), 202u);
  EXPECT_EQ(port->tunes[100], "T0147.500.0N");
  EXPECT_EQ(port->tunes[101], "T0145.000.0N");
  EXPECT_EQ(shown(1, 24, 30), "Freq.= T0147.500.0N  Loop n. 2");
}

// Guards against the extra files missing or disagreeing with the plot.
TEST_F(AnlTest, EverySweepWritesThePlotAsPngAndTheSamplesAsCsv) {
  sim::SimOptions opt;
  opt.receiver.fixed_level = 'H';
  sim::install_sim(0, opt);
  type_form({});
  type_at(kAfterSweep, "\x1b");
  EXPECT_EQ(run(), 0);

  int w = 0, h = 0;
  std::vector<platform::Rgb> px;
  ASSERT_EQ(platform::read_png((env.dir / "qvnanl.png").string(), w, h, px), "");
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(px[static_cast<size_t>(y) * w + x], platform::kPalette[fb().at(x, y)]) << x << "," << y;

  const std::string csv = env.read("qvnanl.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 102);  // the header and 101 columns
  EXPECT_EQ(csv.substr(0, 37), "MHz,livello\r\n145.0000,8\r\n145.0250,8\r\n");
  EXPECT_NE(csv.find("\r\n147.5000,8\r\n"), std::string::npos);
  // All bars are level 8 ("H"): 144 pixels high.
  for (int y = 145; y <= 288; ++y) EXPECT_NE(fb().at(60, y), 0);
  EXPECT_FALSE(bar_pixel(fb(), 60, 144));
}

// Guards against a failing file write passing for a written one.
TEST_F(AnlTest, AFileThatCannotBeWrittenIsReportedOnTheGraphicsScreen) {
  std::filesystem::create_directory(env.dir / "qvnanl.csv");  // a folder where the file goes
  type_form({});
  type_at(kAfterSweep, "\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_NE(shown_row(22).find("qvnanl.csv non scritto"), std::string::npos);
  EXPECT_TRUE(env.exists("qvnanl.png"));
}

// Guards against a silent failure when no graphics screen can be shown, an exit status that
// says all went well, and the shell's prompt landing in the middle of that screen.
TEST_F(AnlTest, WithoutADisplayTheTextScreenExplainsAndWaitsForAKey) {
  platform::set_graphics_backend(std::make_unique<NoDisplay>());
  type_form({});
  env.keys.keys({platform::key::Enter});
  platform::Screen at_key;
  platform::set_key_pump([&] { at_key = platform::screen(); });
  EXPECT_EQ(run(), 1);
  platform::set_key_pump(nullptr);
  EXPECT_EQ(at_key.text(11, 10, 12), "By T.Brugola");
  EXPECT_EQ(at_key.text(15, 14, 37), "Serve un monitor grafico o ti mancano");
  EXPECT_EQ(at_key.text(15, 15, 22), "i driver grafici *.DRV");
  EXPECT_EQ(at_key.text(2, 22, 29), "nessun display grafico: prova");
  EXPECT_NE(at_key.row_text(25).find("ENTER per terminare..."), std::string::npos);
  EXPECT_TRUE(port->tunes.empty());
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(env.row(y), std::string(80, ' ')) << "row " << y;
  EXPECT_EQ(platform::screen().cursor_y(), 1);
}
