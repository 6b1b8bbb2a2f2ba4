// The signal chain on synthetic device samples at 2.4 MS/s: the power a channel reads for a
// carrier in it and for one beside it; the tone of its audio; the squelch.
#include "sdr/chain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sdr/levels.h"
#include "tests/sdr/signals.h"

namespace {

using sdrtest::Carrier;

constexpr double kRate = 2.4e6;
constexpr double kOffset = -300e3;  // the carrier's place in the capture
constexpr size_t kBlock = 4800;     // 2 ms

struct Reading {
  sdr::Power channel;
  std::vector<float> audio;
};

// The chain tuned to a carrier of `mode` at kOffset, fed `seconds` of the carriers.
Reading run(char mode, const std::vector<Carrier>& cs, double seconds = 0.1) {
  sdr::Chain chain(kRate);
  chain.select(mode, kOffset + sdr::mode_figures(mode).centre_hz);
  const size_t n = static_cast<size_t>(seconds * kRate);
  const auto x = sdrtest::carriers(cs, kRate, n);
  Reading r;
  sdr::Chain::Output out;
  for (size_t at = 0; at < n; at += kBlock) {
    chain.push(x.data() + at, std::min(kBlock, n - at), out);
    r.channel.add(out.channel);
    r.audio.insert(r.audio.end(), out.audio.begin(), out.audio.end());
  }
  return r;
}

constexpr char kModes[] = {'A', 'C', 'N', 'W', 'L', 'U'};

TEST(Chain, ACarrierInItsChannelReadsItsPower) {
  // Guards against a filter whose gain is not 1 in its passband, or a mode's channel placed
  // off its carrier (SSB on the wrong side), so levels read low.
  for (char mode : kModes) {
    for (double dbfs : {-100.0, -60.0, -10.0}) {
      SCOPED_TRACE(std::string(1, mode) + " at " + std::to_string(dbfs) + " dBFS");
      const Reading r = run(mode, {{mode, kOffset, dbfs}});
      ASSERT_GT(r.channel.count, 0u);
      EXPECT_NEAR(r.channel.dbfs(), dbfs, 0.5);
    }
  }
}

TEST(Chain, AStrongCarrier25kHzAwayReadsNoLevel) {
  // Guards against a stopband too shallow: a scanner stopping beside every strong carrier.
  for (char mode : {'A', 'C', 'N', 'L', 'U'}) {
    for (double away : {-25e3, 25e3}) {
      SCOPED_TRACE(std::string(1, mode) + " " + std::to_string(away) + " Hz away");
      const Reading r = run(mode, {{mode, kOffset + away, 0}});
      EXPECT_EQ(sdr::level_letter(r.channel.dbfs()), '%') << r.channel.dbfs() << " dBFS";
    }
  }
}

TEST(Chain, TheAudioCarriesTheTone) {
  // Guards against a demodulator that gives the wrong tone (an SSB sideband inverted, a CW
  // beat note off, FM read as AM) or none.
  for (char mode : kModes) {
    SCOPED_TRACE(std::string(1, mode));
    const Reading r = run(mode, {{mode, kOffset, -50}}, 0.5);
    // The first 0.1 s holds the AGC's and the filters' start.
    const std::vector<float> tail(r.audio.begin() + 4800, r.audio.end());
    const double want = mode == 'C' ? 700 : 1000;
    EXPECT_NEAR(sdrtest::tone_hz(tail, sdr::kAudioRateHz), want, want * 0.02);
    EXPECT_GT(sdrtest::peak(tail), 0.1);
    EXPECT_LE(sdrtest::peak(tail), 1.0);
  }
}

TEST(Chain, AClosedSquelchGivesSilence) {
  // Guards against noise or a weak carrier played with the squelch closed.
  sdr::Chain chain(kRate);
  chain.select('N', kOffset);
  chain.set_squelch_dbfs(-40);
  const auto x = sdrtest::carriers({{'N', kOffset, -60}}, kRate, 48000);
  sdr::Chain::Output out;
  double loudest = 0;
  for (size_t at = 0; at < x.size(); at += kBlock) {
    chain.push(x.data() + at, kBlock, out);
    EXPECT_FALSE(out.squelch_open);
    loudest = std::max(loudest, sdrtest::peak(out.audio));
  }
  EXPECT_EQ(loudest, 0);
}

}  // namespace
