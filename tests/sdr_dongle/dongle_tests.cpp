// The simulated dongle (driver=qvnsim) as programs see it through SoapySDR: what it offers,
// the spectrum of its captures, its real-time stream, retunes, correction, gain and patterns.
#include <SoapySDR/Errors.hpp>
#include <SoapySDR/Formats.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "common/modes.h"
#include "dongle_probe.h"
#include "sdr/levels.h"
#include "tests/support/test_env.h"

using dongle_test::Probe;
using dongle_test::Spectrum;
using dongle_test::tone_amplitude;

namespace {

constexpr double kRate = 2.4e6;
constexpr size_t kFftSize = 65536;

// One emitter in each mode around 400 MHz, none on another's image about the centre.
constexpr char kSixModes[] =
    "400.3000 A   8000 K\n"
    "400.4500 N  12000 J\n"
    "399.4000 W 200000 M\n"
    "400.8000 U   2700 I\n"
    "399.8000 L   2700 H\n"
    "399.1000 C    500 L\n";

struct ModeBand {
  double lo, hi;    // the mode's SDR channel about the carrier, Hz: beside it for SSB
  double centroid;  // where the tone puts its power about the carrier, Hz
};
ModeBand band_of(char mode) {
  const double w = modes::find(mode)->sdr_hz;
  if (mode == 'U') return {0, w, 1000};
  if (mode == 'L') return {-w, 0, -1000};
  return {-w / 2, w / 2, 0};
}

std::string plan_args(TestEnv& env, const std::string& text) {
  env.write("plan.txt", text);
  return "band=" + (env.dir / "plan.txt").string();
}

// Samples of hardware time at or after t in a capture.
size_t index_at(const dongle_test::Capture& c, long long t, double rate) {
  const double i = std::ceil(static_cast<double>(t - c.first_ns) * rate / 1e9);
  return i < 0 ? 0 : static_cast<size_t>(i);
}

}  // namespace

// A device that is not found by its driver name, or made with the wrong controls, cannot be used.
TEST(DongleDevice, FoundOnlyByItsDriverAndOffersADonglesControls) {
  dongle_test::use_build_tree_module();
  EXPECT_EQ(SoapySDR::Device::enumerate("driver=qvnsim").size(), 1u);
  EXPECT_TRUE(SoapySDR::Device::enumerate("driver=qvnsim,serial=other").empty());
  Probe p;
  SoapySDR::Device& d = p.dev();
  EXPECT_EQ(d.getDriverKey(), "qvnsim");
  EXPECT_EQ(d.getNumChannels(SOAPY_SDR_RX), 1u);
  EXPECT_EQ(d.getNumChannels(SOAPY_SDR_TX), 0u);
  double full_scale = 0;
  EXPECT_EQ(d.getNativeStreamFormat(SOAPY_SDR_RX, 0, full_scale), SOAPY_SDR_CF32);
  EXPECT_EQ(full_scale, 1.0);
  const auto range = d.getFrequencyRange(SOAPY_SDR_RX, 0);
  ASSERT_EQ(range.size(), 1u);
  EXPECT_EQ(range[0].minimum(), 24e6);
  EXPECT_EQ(range[0].maximum(), 1766e6);
  const auto rates = d.listSampleRates(SOAPY_SDR_RX, 0);
  EXPECT_NE(std::find(rates.begin(), rates.end(), 2.4e6), rates.end());
  EXPECT_EQ(*std::max_element(rates.begin(), rates.end()), 2.4e6);
  EXPECT_EQ(d.listGains(SOAPY_SDR_RX, 0), std::vector<std::string>{"TUNER"});
  EXPECT_EQ(d.getGainRange(SOAPY_SDR_RX, 0, "TUNER").maximum(), 49.6);
  EXPECT_TRUE(d.hasGainMode(SOAPY_SDR_RX, 0));
  EXPECT_TRUE(d.hasFrequencyCorrection(SOAPY_SDR_RX, 0));
  EXPECT_TRUE(d.hasHardwareTime());
  d.setGain(SOAPY_SDR_RX, 0, 80);
  EXPECT_EQ(d.getGain(SOAPY_SDR_RX, 0), 49.6);

  // What a common dongle cannot do is refused, not half done.
  const struct {
    const char* what;
    std::function<void()> call;
  } refused[] = {
      {"below the range", [&] { d.setFrequency(SOAPY_SDR_RX, 0, 23.9e6); }},
      {"above the range", [&] { d.setFrequency(SOAPY_SDR_RX, 0, 1767e6); }},
      {"a rate above 2.4 MS/s", [&] { d.setSampleRate(SOAPY_SDR_RX, 0, 3.2e6); }},
      {"a rate in the gap", [&] { d.setSampleRate(SOAPY_SDR_RX, 0, 500e3); }},
      {"another gain element", [&] { d.setGain(SOAPY_SDR_RX, 0, "LNA", 10); }},
      {"a second channel", [&] { d.setFrequency(SOAPY_SDR_RX, 1, 100e6); }},
      {"a second stream", [&] { d.setupStream(SOAPY_SDR_RX, SOAPY_SDR_CF32); }},
      {"another format", [&] { d.setupStream(SOAPY_SDR_RX, SOAPY_SDR_CS16); }},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_ANY_THROW(r.call());
  }
  EXPECT_EQ(d.getFrequency(SOAPY_SDR_RX, 0), 400e6);
  EXPECT_EQ(d.getSampleRate(SOAPY_SDR_RX, 0), kRate);
}

// A bad device argument must be said in the suite's words, never hang or take a default quietly.
TEST(DongleDevice, BadArgumentsAreRefusedWithTheirReason) {
  TestEnv env;
  dongle_test::use_build_tree_module();
  env.write("bad.txt", "400.3000 X 500 L\n");
  ASSERT_EQ(mkfifo((env.dir / "fifo").c_str(), 0600), 0);
  const std::string dir = env.dir.string();
  const struct {
    std::string args;
    std::string message;
  } rows[] = {
      {"band=" + dir + "/none.txt", "piano di banda " + dir + "/none.txt: file inesistente"},
      {"band=" + dir, "piano di banda " + dir + ": e` una cartella"},
      {"band=" + dir + "/fifo", "piano di banda " + dir + "/fifo: non e` un file normale"},
      {"band=" + dir + "/bad.txt",
       "piano di banda " + dir + "/bad.txt malformato:\n  riga 1: modo \"X\" non valido (A C N W L U)"},
      {"settle_ms=abc", "qvnsim: settle_ms=abc non valido (millisecondi, da 0 a 10000)"},
      {"settle_ms=20000", "qvnsim: settle_ms=20000 non valido (millisecondi, da 0 a 10000)"},
      {"time=no", "qvnsim: time=no non valido (on oppure off)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.args);
    try {
      SoapySDR::Device* d = SoapySDR::Device::make("driver=qvnsim," + r.args);
      SoapySDR::Device::unmake(d);
      ADD_FAILURE() << "made";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), r.message);
    }
  }
}

// A carrier at the wrong place or strength, or a mode's modulation spilling out of its band,
// would make the port read wrong letters.
TEST(DongleSpectrum, EachCarrierAtItsFrequencyAndLevelInItsModesBand) {
  TestEnv env;
  const std::string args = plan_args(env, kSixModes);
  Probe p(args, 400e6);
  const Spectrum s(p.read(kFftSize).samples, kRate);
  const struct {
    double offset;
    char mode;
    int level;
  } rows[] = {{300e3, 'A', 10}, {450e3, 'N', 9}, {-600e3, 'W', 12},
              {800e3, 'U', 8},  {-200e3, 'L', 7}, {-900e3, 'C', 11}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(1, r.mode));
    const ModeBand b = band_of(r.mode);
    EXPECT_NEAR(s.dbfs(r.offset + b.lo, r.offset + b.hi), sdr::emitter_dbfs(r.level), 1.0);
    EXPECT_NEAR(s.centroid(r.offset + b.lo, r.offset + b.hi), r.offset + b.centroid, 100);
  }
  // The tone and its depth or deviation: AM's sideband at 1 kHz is 12 dB under the carrier
  // (50 %), narrow FM's first pair holds J1(2.5)^2 of the power, and wide FM's instantaneous
  // frequency is within 37.5 kHz of the carrier a third of the time (75 kHz deviation).
  const double am = sdr::emitter_dbfs(10), nfm = sdr::emitter_dbfs(9), wfm = sdr::emitter_dbfs(12);
  EXPECT_NEAR(s.dbfs(301e3 - 50, 301e3 + 50), am - 10 * std::log10(1.125) - 12.04, 0.5);
  EXPECT_NEAR(s.dbfs(451e3 - 50, 451e3 + 50), nfm + 10 * std::log10(0.4971 * 0.4971), 0.5);
  EXPECT_NEAR(s.dbfs(-600e3 - 37.5e3, -600e3 + 37.5e3), wfm + 10 * std::log10(1.0 / 3), 0.5);
  // The image of the wide FM carrier, mirrored about the centre 40 dB down.
  const ModeBand w = band_of('W');
  EXPECT_NEAR(s.dbfs(600e3 + w.lo, 600e3 + w.hi), sdr::emitter_dbfs(12) - 40, 1.5);
}

// The built-in plan must reach the dongle: its steady 2 m carriers in one capture.
TEST(DongleSpectrum, TheBuiltInPlansCarriers) {
  const double centre = 145.2873e6;
  Probe p("", centre);
  const Spectrum s(p.read(kFftSize).samples, kRate);
  const struct {
    double mhz;
    char level;
  } rows[] = {{145.0, 'H'}, {145.05, 'F'}, {145.075, 'M'}, {145.5, 'N'}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mhz);
    const double off = r.mhz * 1e6 - centre;
    const ModeBand b = band_of('N');
    EXPECT_NEAR(s.dbfs(off + b.lo, off + b.hi), sdr::emitter_dbfs(r.level - 'A'), 1.0);
  }
}

// A rate other than the widest must keep carriers at their offsets and strengths (the tone's
// table repeats in a whole number of samples at every whole kHz).
TEST(DongleSpectrum, OtherRatesKeepEachCarrierInPlace) {
  TestEnv env;
  const std::string args = plan_args(env, "400.1000 N 12000 K\n400.3000 C 500 L\n");
  const struct {
    double rate;
    bool wide_enough;  // the CW carrier at +300 kHz is inside
  } rows[] = {{2.048e6, true}, {1.024e6, true}, {250e3, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.rate);
    Probe p(args, 400e6, r.rate);
    const Spectrum s(p.read(r.rate > 1e6 ? kFftSize : kFftSize / 4).samples, r.rate);
    const ModeBand n = band_of('N');
    EXPECT_NEAR(s.dbfs(100e3 + n.lo, 100e3 + n.hi), sdr::emitter_dbfs(10), 1.0);
    EXPECT_NEAR(s.centroid(100e3 + n.lo, 100e3 + n.hi), 100e3, 100);
    EXPECT_NEAR(s.dbfs(101e3 - 50, 101e3 + 50), sdr::emitter_dbfs(10) + 10 * std::log10(0.4971 * 0.4971), 0.5);
    if (r.wide_enough) {
      EXPECT_NEAR(s.dbfs(300e3 - 250, 300e3 + 250), sdr::emitter_dbfs(11), 1.0);
    }
  }
}

// Noise that reads as a letter would make every empty channel a hit; no centre spur would hide
// the reason the port never measures there.
TEST(DongleSpectrum, EmptyWideChannelBelowTheFirstLetterAndTheCentreSpur) {
  Probe p("", 400e6);  // nothing of the built-in plan near
  const struct {
    const char* what;
    double gain;
    bool agc;
  } rows[] = {{"0 dB", 0, false}, {"20 dB", 20, false}, {"40 dB", 40, false},
              {"49.6 dB", 49.6, false}, {"automatic", 0, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    p.dev().setGainMode(SOAPY_SDR_RX, 0, r.agc);
    p.dev().setGain(SOAPY_SDR_RX, 0, r.gain);
    p.skip_until(p.dev().getHardwareTime() + 20'000'000);
    const Spectrum s(p.read(kFftSize).samples, kRate);
    const ModeBand w = band_of('W');
    for (double at : {600e3, -400e3}) {
      const double noise = s.dbfs(at + w.lo, at + w.hi);
      EXPECT_LT(noise, sdr::kLetterFloorDbfs[0] - 6) << at;
      EXPECT_GT(noise, sdr::kLetterFloorDbfs[0] - 20) << at;  // there is noise
      EXPECT_EQ(sdr::level_letter(noise), '%');
    }
    EXPECT_NEAR(s.dbfs(-100, 100), -40, 1.0);
  }
}

// A stream faster or slower than its rate, or with holes in its time stamps, breaks every
// measurement time the port states.
TEST(DongleStream, RunsInRealTimeWithContiguousTimeStamps) {
  Probe p;
  std::vector<std::complex<float>> buf(20000);
  int flags = 0;
  long long t = 0, expected = -1;
  size_t samples = 0, holes = 0;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = std::chrono::duration<double>(0);
  while (elapsed.count() < 1.0) {
    const int r = p.read_once(buf.data(), buf.size(), flags, t);
    if (r == SOAPY_SDR_OVERFLOW) {  // a machine that kept the reader away 0.5 s: start again
      expected = -1;
      continue;
    }
    ASSERT_GT(r, 0) << SoapySDR::errToStr(r);
    EXPECT_TRUE(flags & SOAPY_SDR_HAS_TIME);
    if (expected >= 0 && std::llabs(t - expected) > 1) ++holes;
    expected = t + std::llround(r * 1e9 / kRate);
    samples += static_cast<size_t>(r);
    elapsed = std::chrono::steady_clock::now() - start;
  }
  const double ratio = static_cast<double>(samples) / (elapsed.count() * kRate);
  std::printf("samples per wall second / rate: %.3f\n", ratio);
  EXPECT_GT(ratio, 0.5);  // gross sanity only: a loaded machine stretches any wait
  EXPECT_LT(ratio, 1.5);
  EXPECT_EQ(holes, 0u);
}

// A reader that stalls must be told its samples are lost, and go on with the present ones.
TEST(DongleStream, AStalledReaderOverflowsOnceAndSkipsAhead) {
  Probe p;
  std::vector<std::complex<float>> buf(4096);
  int flags = 0;
  long long t0 = 0, t = 0;
  ASSERT_GT(p.read_once(buf.data(), buf.size(), flags, t0), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(p.read_once(buf.data(), buf.size(), flags, t), SOAPY_SDR_OVERFLOW);
  ASSERT_GT(p.read_once(buf.data(), buf.size(), flags, t), 0);
  EXPECT_GT(t - t0, 500'000'000);  // the lost samples are not handed out
  EXPECT_GT(p.read_once(buf.data(), buf.size(), flags, t), 0);
}

// Samples from before a retune settled, read as the new channel's, give the old channel's level.
TEST(DongleStream, ARetuneShowsFromItsCallPlusTheSettleTime) {
  TestEnv env;
  const std::string args = plan_args(env, "400.1000 C 500 M\n");
  Probe p(args, 400e6);
  const double settle_ns = 10e6;  // the default
  const double amp = std::sqrt(std::pow(10.0, sdr::emitter_dbfs(12) / 10));
  constexpr size_t kWindow = 240;  // 100 us: whole cycles of 100 and 200 kHz
  size_t old_seen = 0, old_after_call = 0, new_seen = 0, wrong = 0;
  // A machine that keeps the reader away 0.5 s overflows the stream: that run shows nothing.
  bool contiguous = false;
  for (int attempt = 0; attempt < 3 && !contiguous; ++attempt) {
    p.dev().setFrequency(SOAPY_SDR_RX, 0, 400e6);
    p.skip_until(p.dev().getHardwareTime() + 20'000'000);
    // Read a little, then stall so that samples from before the call are read after it.
    const dongle_test::Capture before = p.read(48000);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const long long call_from = p.dev().getHardwareTime();
    p.dev().setFrequency(SOAPY_SDR_RX, 0, 400.2e6);  // the carrier moves from +100 kHz to -100 kHz
    const long long call_to = p.dev().getHardwareTime();
    const dongle_test::Capture c = p.read(static_cast<size_t>(0.4 * kRate));
    contiguous = !c.overflowed && c.first_ns == before.first_ns + static_cast<long long>(48000 / kRate * 1e9);
    if (!contiguous) continue;
    const size_t old_end = index_at(c, call_from + static_cast<long long>(settle_ns), kRate);
    const size_t new_from = index_at(c, call_to + static_cast<long long>(settle_ns), kRate);
    for (size_t w = 0; w + kWindow <= c.samples.size(); w += kWindow) {
      const double at_old = tone_amplitude(c.samples, w, kWindow, 100e3, kRate);
      const double at_new = tone_amplitude(c.samples, w, kWindow, -100e3, kRate);
      const bool is_old = at_old > 0.5 * amp && at_new < 0.1 * amp;
      const bool is_new = at_new > 0.5 * amp && at_old < 0.1 * amp;
      if (w + kWindow <= old_end) {
        ++old_seen, wrong += !is_old;
        if (c.first_ns + static_cast<long long>(w / kRate * 1e9) >= call_to) ++old_after_call;
      } else if (w >= new_from) {
        ++new_seen, wrong += !is_new;
      }
    }
  }
  ASSERT_TRUE(contiguous) << "three runs overflowed: the reader was kept away 0.5 s each time";
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(old_seen, 1000u);       // the stall's samples, made after the call
  EXPECT_GT(old_after_call, 50u);   // the settle time itself
  EXPECT_GT(new_seen, 1000u);
}

// A correction that did not move the carriers would leave a real dongle's crystal error in.
TEST(DongleTuning, CorrectionInPpmShiftsTheCarriers) {
  TestEnv env;
  const std::string args = plan_args(env, "400.3000 C 500 L\n");
  Probe p(args, 400e6);
  for (double ppm : {0.0, 50.0, -50.0}) {
    SCOPED_TRACE(ppm);
    p.dev().setFrequencyCorrection(SOAPY_SDR_RX, 0, ppm);
    p.skip_until(p.dev().getHardwareTime() + 20'000'000);
    const Spectrum s(p.read(kFftSize).samples, kRate);
    const double expect = 300e3 + 400e6 * ppm * 1e-6;  // the oscillator is corrected down
    EXPECT_NEAR(s.centroid(expect - 2000, expect + 2000), expect, 50);
    EXPECT_NEAR(s.dbfs(expect - 250, expect + 250), sdr::emitter_dbfs(11), 1.0);
  }
}

// Gain that does not move levels 1:1 makes the attenuator step and the calibration wrong.
TEST(DongleTuning, GainMovesLevelsOneToOne) {
  TestEnv env;
  const std::string args = plan_args(env, "400.3000 C 500 L\n");
  Probe p(args, 400e6);
  const struct {
    const char* what;
    double set, in_use;
    bool agc;
  } rows[] = {{"0 dB", 0, 0, false},       {"10 dB", 10, 10, false}, {"25 dB", 25, 25, false},
              {"40 dB", 40, 40, false},    {"49.6 dB", 49.6, 49.6, false},
              {"above the top", 60, 49.6, false}, {"automatic", 10, 40, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    p.dev().setGainMode(SOAPY_SDR_RX, 0, r.agc);
    p.dev().setGain(SOAPY_SDR_RX, 0, r.set);
    p.skip_until(p.dev().getHardwareTime() + 20'000'000);
    const Spectrum s(p.read(kFftSize).samples, kRate);
    EXPECT_NEAR(s.dbfs(300e3 - 250, 300e3 + 250), sdr::emitter_dbfs(11) + r.in_use - 40, 1.0);
  }
}

// An emitter that ignores its on/off pattern makes the monitor's ON/OFF untestable.
TEST(DongleTuning, OnOffPatternsRunFromTheDevicesMaking) {
  TestEnv env;
  const std::string args = plan_args(env, "400.3000 C 500 L 0.2 0.3\n");
  Probe p(args, 400e6);
  const dongle_test::Capture c = p.read(static_cast<size_t>(1.2 * kRate));
  const double amp = std::sqrt(std::pow(10.0, sdr::emitter_dbfs(11) / 10));
  constexpr size_t kWindow = 240;
  constexpr long long kPeriod = 500'000'000, kOn = 200'000'000, kMargin = 200'000;
  size_t on = 0, off = 0, wrong = 0;
  for (size_t w = 0; w + kWindow <= c.samples.size(); w += kWindow) {
    const long long t = (c.first_ns + static_cast<long long>(w / kRate * 1e9)) % kPeriod;
    const long long to = t + static_cast<long long>(kWindow / kRate * 1e9);
    const bool clearly_on = t >= kMargin && to <= kOn - kMargin;
    const bool clearly_off = t >= kOn + kMargin && to <= kPeriod - kMargin;
    const bool heard = tone_amplitude(c.samples, w, kWindow, 300e3, kRate) > 0.5 * amp;
    if (clearly_on) ++on, wrong += !heard;
    if (clearly_off) ++off, wrong += heard;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(on, 1000u);
  EXPECT_GT(off, 1000u);
}
