// The band meter on a synthetic device: a sweep over the FM band gives each carrier's letter in
// its own column and nothing at any hop's centre or edge; the stop callback is asked before
// every hop; a failing device and channels beyond the tuner's reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sdr/levels.h"
#include "tests/sdr_band/synthetic.h"

namespace {

using platform::BandRun;

// The FM broadcast carriers of the simulator's built-in plan, with their letters.
struct Carrier {
  int32_t count;
  char letter;
};
constexpr Carrier kFm[] = {{881000, 'N'}, {893000, 'K'}, {927000, 'P'}, {954000, 'L'},
                           {989000, 'M'}, {1015000, 'I'}, {1043000, 'O'}, {1077000, 'J'}};

synth::Device fm_band() {
  synth::Device d;
  for (const Carrier& c : kFm) d.emitters.push_back({c.count * 100.0, sdr::emitter_dbfs(c.letter - 'A'), 'W'});
  return d;
}

// Guards against a carrier missing from its column or spilling a false peak into others, at
// a hop's centre (the spur, the image) or edge (a band cut by the capture's end).
TEST(SdrBandMeter, FmBandSweepShowsEachCarrierInItsOwnColumnAndNothingElse) {
  synth::Device d = fm_band();
  sdr::band::SdrBandMeter m(d);
  const BandRun run{880000, 1000, 201, 'W', false};  // 88 to 108 MHz by 100 kHz
  std::vector<int16_t> levels(201);
  ASSERT_TRUE(m.measure(run, levels, [] { return false; }));
  EXPECT_EQ(d.centres.size(), 11u);
  auto distance_hz = [&](int col) {
    double best = 1e12;
    for (const Carrier& c : kFm) best = std::min(best, std::abs((run.first + col * run.step - c.count) * 100.0));
    return best;
  };
  for (int col = 0; col < run.count; ++col) {
    SCOPED_TRACE("column " + std::to_string(col));
    const int16_t v = levels[col];
    const int32_t f = run.first + col * run.step;
    for (const Carrier& c : kFm) {
      if (f == c.count) {
        EXPECT_EQ(v, c.letter);
      }
      // Beside a carrier a column holds part of its sidebands, never more than the carrier.
      if (std::abs(f - c.count) == run.step) {
        EXPECT_LE(v, c.letter);
      }
    }
    if (distance_hz(col) >= 200e3) {
      EXPECT_EQ(v, '%');
    }
  }
  // The columns at every hop's centre and at its edges are among those checked: the hops are
  // spread over the whole band.
  EXPECT_LT(m.centres().front() - 88e6, 1.1e6);
  EXPECT_LT(108e6 - m.centres().back(), 1.1e6);
}

// Guards against a measurement that cannot be stopped before its end, and against levels
// given for channels it never measured.
TEST(SdrBandMeter, StopIsAskedBeforeEveryHop) {
  synth::Device d = fm_band();
  sdr::band::SdrBandMeter m(d);
  const BandRun run{880000, 1000, 201, 'W', false};
  std::vector<int16_t> levels(201);
  int asked = 0;
  EXPECT_FALSE(m.measure(run, levels, [&] { return ++asked == 3; }));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(d.reads, 2) << "two hops made, the third stopped before it";
  EXPECT_EQ(d.centres.size(), 2u) << "and not tuned";
  const int measured = static_cast<int>(std::count_if(levels.begin(), levels.end(),
                                                      [](int16_t v) { return v != platform::kNoReply; }));
  // The first hop's: the second's samples were read, and left once the stop came.
  EXPECT_GT(measured, 15);
  EXPECT_LT(measured, 25);
  EXPECT_EQ(levels.back(), platform::kNoReply);
}

// Guards against a failed device passing for an empty band, and channels no capture can hold
// left without a level.
TEST(SdrBandMeter, FailingDeviceAndChannelsBeyondReach) {
  synth::Device d;
  sdr::band::SdrBandMeter m(d);
  std::vector<int16_t> levels(81);
  d.fail = true;
  EXPECT_FALSE(m.measure({1450000, 125, 81, 'N', false}, levels, nullptr));
  EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [](int16_t v) { return v == platform::kNoReply; }));
  d.fail = false;
  // 1765.5 MHz up by 25 kHz: the channels above 1767 MHz lie beyond the tuner's reach.
  ASSERT_TRUE(m.measure({17655000, 250, 81, 'N', false}, levels, nullptr));
  EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [](int16_t v) { return v == '%'; }));
}

// Guards against a scanner's share of channels taking more than one hop.
TEST(SdrBandMeter, ChannelsPerCaptureTakeOneHop) {
  struct Row {
    int32_t step;
    char mode;
    double span_hz;  // at least
  } rows[] = {{125, 'N', 1.5e6}, {250, 'N', 1.5e6}, {1000, 'W', 1.5e6}, {90, 'A', 1.5e6},
              // Channels closer than the centre guard: those below the centre.
              {1, 'C', 0.9e6}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(1, r.mode) + " by " + std::to_string(r.step * 100) + " Hz");
    synth::Device d;
    d.emitters.clear();
    sdr::band::SdrBandMeter m(d);
    const int n = m.channels_per_capture(r.step, r.mode);
    EXPECT_GT(n * r.step * 100.0, r.span_hz);
    std::vector<int16_t> levels(static_cast<size_t>(n));
    ASSERT_TRUE(m.measure({1450000, r.step, n, r.mode, false}, levels, nullptr));
    EXPECT_EQ(d.centres.size(), 1u);
  }
}

}  // namespace
