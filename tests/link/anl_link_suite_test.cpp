// The link suite's analyzer cases, over both ways to the receiver: the in-process simulator
// on the virtual clock and qvnsim on a pseudo-terminal. Sweeps run at the top of the band
// (2031.900 to 2032.000 MHz by 25 kHz: five columns, the sweep stops at 2032 MHz), with a
// carrier "L" on every second channel; every column of qvnanl.csv must have its own channel's
// level, at every pacing delay, with every core busy, and with a receiver that takes up to a
// second to answer. A killed receiver, once back, is reached again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/graphics/graphics.h"
#include "platform/terminal/keyboard.h"
#include "qvnanl/anl.h"
#include "tests/support/receiver_ways.h"
#include "tests/support/test_env.h"

namespace {

using ways::Way;

constexpr int32_t kFirst = 20319000, kStep = 250;  // counts of 100 Hz
constexpr int kColumns = 5;
constexpr int kLevelL = 12;  // "L" as the analyzer counts it ("A" = 1)

bool carrier_column(int c) { return c % 2 == 1; }  // columns 1, 3, 5

struct Setting {
  Way way;
  int rit;
  bool busy = false;
  int reply_ms = 3;
};

void PrintTo(const Setting& s, std::ostream* os) {
  *os << ways::name(s.way) << ", Ritardo " << s.rit << (s.busy ? ", every core busy" : "") << ", replies after "
      << s.reply_ms << " ms";
}

struct Sample {
  std::string mhz;
  int level;
};

std::vector<Sample> read_csv(const std::string& text) {
  std::vector<Sample> out;
  std::istringstream in(text);
  std::string l;
  std::getline(in, l);  // the header
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const size_t comma = l.find(',');
    if (comma != std::string::npos) out.push_back({l.substr(0, comma), std::stoi(l.substr(comma + 1))});
  }
  return out;
}

class AnlLink : public ::testing::TestWithParam<Setting> {
 protected:
  AnlLink() { platform::set_graphics_backend(std::make_unique<platform::FramebufferOnly>()); }
  ~AnlLink() override { platform::set_graphics_backend(std::make_unique<platform::FramebufferOnly>()); }

  void start(const Setting& s) {
    if (s.busy) busy = std::make_unique<ways::BusyCores>();
    ways::Receiver r;
    for (int c = 1; c <= kColumns; ++c)
      if (carrier_column(c)) r.emitters.push_back({kFirst + (c - 1) * kStep, 'N', 12000, kLevelL - 1});  // "L"
    r.reply_delay_ms = s.reply_ms;
    rx = std::make_unique<ways::ReceiverWay>(s.way, r);
    ASSERT_EQ(rx->problem(), "");
    // The forms: 2031.900 MHz narrow FM, 25 kHz steps, attenuator off, 100 samples.
    env.keys.type("2031\r900\r0\rN\rK\r025\rN\r\r");
  }
  int run(int rit) {
    std::vector<std::string> args{"qvnanl", "0", std::to_string(rit)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return qvnanl_run(static_cast<int>(argv.size()), argv.data());
  }
  bool csv_written() const { return env.exists("qvnanl.csv"); }
  // qvnanl.csv and qvnanl.png: the carriers' columns alone have their level.
  void expect_own_levels(const std::string& csv) {
    const std::vector<Sample> s = read_csv(csv);
    ASSERT_EQ(s.size(), static_cast<size_t>(kColumns)) << csv;
    int w = 0, h = 0;
    std::vector<platform::Rgb> px;
    ASSERT_EQ(platform::read_png((env.dir / "qvnanl.png").string(), w, h, px), "");
    ASSERT_EQ(w, 640);
    for (int c = 1; c <= kColumns; ++c) {
      SCOPED_TRACE("column " + std::to_string(c) + " " + s[c - 1].mhz);
      EXPECT_EQ(s[c - 1].level, carrier_column(c) ? kLevelL : 0);
      // Level 12 reaches up to y 73; y 200 lies on no grid line.
      EXPECT_EQ(px[200 * 640 + c] == platform::kPalette[3], carrier_column(c));
    }
    EXPECT_EQ(s.back().mhz, "2032.0000");
  }

  TestEnv env;
  std::unique_ptr<ways::BusyCores> busy;
  std::unique_ptr<ways::ReceiverWay> rx;
};

TEST_P(AnlLink, EachColumnHasItsOwnChannelsLevel) {
  // Guards against a level read for the previous sample: a line slower than the program,
  // replies queued in the kernel, a receiver slower than the first reply window.
  start(GetParam());
  platform::set_key_pump([this] {
    if (csv_written()) platform::inject_key(platform::key::Esc);
  });
  EXPECT_EQ(run(GetParam().rit), 0);
  platform::set_key_pump(nullptr);
  ASSERT_TRUE(csv_written());
  expect_own_levels(env.read("qvnanl.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AnlLink,
    ::testing::Values(Setting{Way::in_process, 1}, Setting{Way::in_process, 2}, Setting{Way::in_process, 3},
                      Setting{Way::in_process, 7}, Setting{Way::in_process, 1, false, 150},
                      Setting{Way::in_process, 3, false, 300}, Setting{Way::in_process, 7, false, 500},
                      Setting{Way::in_process, 7, false, 1000}, Setting{Way::pty, 1}, Setting{Way::pty, 2},
                      Setting{Way::pty, 3}, Setting{Way::pty, 7}, Setting{Way::pty, 1, true},
                      Setting{Way::pty, 1, false, 150}, Setting{Way::pty, 3, false, 300},
                      Setting{Way::pty, 7, false, 500}, Setting{Way::pty, 7, false, 1000}),
    [](const ::testing::TestParamInfo<Setting>& i) {
      return std::string(ways::name(i.param.way)) + "_Ritardo" + std::to_string(i.param.rit) +
             (i.param.busy ? "_BusyCores" : "") + "_Reply" + std::to_string(i.param.reply_ms) + "ms";
    });

// The receiver killed during a sweep and started again, over both ways.
class AnlLinkFault : public AnlLink {};

TEST_P(AnlLinkFault, AKilledReceiverIsSaidNothingIsPlottedFromItAndItIsReachedAgain) {
  // Guards against a dead line's bytes plotted, no word of it on row 25, and a receiver back
  // on the line never reached again (the next sweep, ENTER, has every level).
  start(GetParam());
  enum { sweeping, killed, restarted, second } phase = sweeping;
  std::string first_sweep, row_broken;
  uint64_t ended_at = 0;
  platform::set_key_pump([&] {
    switch (phase) {
      case sweeping:
        if (qvnanl::freq_int >= kFirst + 2 * kStep) {
          rx->kill();
          phase = killed;
        }
        break;
      case killed:
        // Restarted once row 25 has said it, or the sweep is over without a word.
        row_broken = platform::screen().row_text(25);
        if (row_broken.find("interrotta") == std::string::npos && !csv_written()) break;
        rx->restart();
        phase = restarted;
        break;
      case restarted:
        // The first sweep's end, and time for the line's next retry to be due.
        if (!csv_written()) break;
        if (first_sweep.empty()) {
          first_sweep = env.read("qvnanl.csv");
          ended_at = platform::now_ms();
        }
        if (platform::now_ms() - ended_at < 1500) break;
        std::filesystem::remove(env.dir / "qvnanl.csv");
        platform::inject_key(platform::key::Enter);
        phase = second;
        break;
      case second:
        if (csv_written()) platform::inject_key(platform::key::Esc);
        break;
    }
  });
  EXPECT_EQ(run(GetParam().rit), 0);
  platform::set_key_pump(nullptr);
  ASSERT_EQ(phase, second);
  EXPECT_NE(row_broken.find("interrotta"), std::string::npos) << row_broken;
  const std::vector<Sample> before = read_csv(first_sweep);
  ASSERT_EQ(before.size(), static_cast<size_t>(kColumns));
  for (int c = 1; c <= kColumns; ++c)
    EXPECT_TRUE(before[c - 1].level == 0 || (carrier_column(c) && before[c - 1].level == kLevelL))
        << before[c - 1].mhz << " " << before[c - 1].level;
  ASSERT_TRUE(csv_written());
  expect_own_levels(env.read("qvnanl.csv"));
}

INSTANTIATE_TEST_SUITE_P(Ways, AnlLinkFault, ::testing::Values(Setting{Way::in_process, 3}, Setting{Way::pty, 3}),
                         [](const ::testing::TestParamInfo<Setting>& i) { return std::string(ways::name(i.param.way)); });

}  // namespace
