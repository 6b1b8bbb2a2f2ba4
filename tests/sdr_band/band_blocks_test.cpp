// The band measurement's blocks on synthetic captures: a hop's spectrum gives each emitter's
// power in its channel's band, and nothing where there is none (beside the centre spur, in the
// image of a strong signal, beside a strong carrier); the hops measure every channel once, in
// the clean part of one capture.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "sdr/band_hops.h"
#include "sdr/band_spectrum.h"
#include "sdr/levels.h"
#include "tests/sdr_band/synthetic.h"

namespace {

using sdr::band::Band;
using sdr::band::HopSpectrum;

constexpr double kCentre = 100e6;

double db(double p) { return 10 * std::log10(p); }

// The power of the channel on `freq_hz` in `mode`, measured as the meter measures it.
double channel_dbfs(const HopSpectrum& s, double freq_hz, char mode) {
  const Band b = sdr::band::measured_band(sdr::band::channel_band(freq_hz, mode), s.bin_hz());
  return db(s.power({b.lo_hz - kCentre, b.hi_hz - kCentre}));
}

HopSpectrum& spectrum_of(synth::Device& d) {
  static HopSpectrum s;
  std::vector<std::complex<float>> x(HopSpectrum::kSamples);
  d.fill(kCentre, x);
  s.compute(x, d.rate);
  return s;
}

// Guards against a channel's power read wrong: the window's loss, a band that cuts an
// emitter's sidebands, a narrow channel that catches only part of a carrier off a bin.
TEST(HopSpectrum, EachEmitterReadsItsPowerInItsChannel) {
  struct Row {
    const char* what;
    synth::Emitter e;
    char mode;
  } rows[] = {
      {"a carrier near the top of the clean part", {kCentre + 901234.5, -50, 'C'}, 'C'},
      {"a carrier beside the centre guard", {kCentre - 7400, -90, 'C'}, 'C'},
      {"a strong carrier", {kCentre - 700e3, -2, 'C'}, 'C'},
      {"narrow FM", {kCentre + 12.5e3, -32, 'N'}, 'N'},
      {"wide FM", {kCentre - 500e3, -3, 'W'}, 'W'},
      {"wide FM whose band holds the centre guard", {kCentre + 20e3, -30, 'W'}, 'W'},
      {"AM", {kCentre + 250e3, -60, 'A'}, 'A'},
      {"a weak carrier, a letter above the noise", {kCentre + 330e3, -122, 'C'}, 'N'},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    synth::Device d;
    d.emitters = {r.e};
    const double got = channel_dbfs(spectrum_of(d), r.e.freq_hz, r.mode);
    EXPECT_NEAR(got, r.e.dbfs, 0.3);
    EXPECT_EQ(sdr::level_letter(got), sdr::level_letter(r.e.dbfs));
  }
}

// Guards against false signals: the centre spur beside the centre, the image a strong signal
// makes mirrored about the centre, a strong carrier's window leakage into nearby channels.
TEST(HopSpectrum, NothingWhereThereIsNoEmitter) {
  synth::Device d;
  d.emitters = {{kCentre + 400e3, -2, 'W'}, {kCentre + 137.5e3, -32, 'N'}, {kCentre - 612.3e3, -2, 'C'}};
  const HopSpectrum& s = spectrum_of(d);
  EXPECT_NEAR(std::abs(s.image()), 0.01, 0.0005) << "the imbalance was found";
  struct Row {
    const char* what;
    double freq_hz;
    char mode;
  } rows[] = {
      {"just above the centre guard", kCentre + 9.5e3, 'N'},
      {"just below the centre guard", kCentre - 9.5e3, 'N'},
      {"the wide FM signal's image", kCentre - 400e3, 'W'},
      {"the narrow FM signal's image", kCentre - 137.5e3, 'N'},
      {"the carrier's image", kCentre + 612.3e3, 'C'},
      {"25 kHz beside the narrow FM signal", kCentre + 162.5e3, 'N'},
      {"25 kHz beside the carrier", kCentre - 637.3e3, 'N'},
      {"200 kHz beside the wide FM signal", kCentre + 600e3, 'W'},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(sdr::level_letter(channel_dbfs(s, r.freq_hz, r.mode)), '%')
        << channel_dbfs(s, r.freq_hz, r.mode) << " dBFS";
  }
  // The noise itself is read as it is: -137 dBFS in 180 kHz.
  EXPECT_NEAR(channel_dbfs(s, kCentre - 250e3, 'W'), -137, 1);
}

// Guards against a channel measured in no hop, in two, or where its capture's edge, the
// centre guard or the tuner's range spoils it; and against hops wasted on overlaps.
TEST(HopPlan, EveryChannelOnceInTheCleanPartOfItsHop) {
  const sdr::band::Geometry g{2.4e6, 24e6, 1766e6};
  struct Row {
    const char* what;
    sdr::band::Run run;
    int hops;  // at most
    bool unreachable;  // some channels lie beyond the tuner's reach
  } rows[] = {
      {"145-146 MHz by 12.5 kHz, narrow FM", {145e6, 12.5e3, 81, 'N'}, 1, false},
      {"88-108 MHz by 100 kHz, wide FM", {88e6, 100e3, 201, 'W'}, 11, false},
      {"88-108 MHz by 33.3 kHz, wide FM: bands wider than the step", {88e6, 33.3e3, 601, 'W'}, 11, false},
      {"600 channels of CW by 100 Hz", {7.0e7, 100, 601, 'C'}, 1, false},
      {"AM by 9 kHz from 22 MHz: the first below the tuner's reach", {22e6, 9e3, 300, 'A'}, 2, true},
      {"across the tuner's top", {1765.5e6, 25e3, 81, 'N'}, 2, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const sdr::band::HopPlan p = sdr::band::plan_hops(g, r.run);
    std::multiset<int> seen;
    double last = 0;
    for (const sdr::band::Hop& h : p.hops) {
      EXPECT_GT(h.centre_hz, last) << "hops go upwards";
      last = h.centre_hz;
      EXPECT_GE(h.centre_hz, g.min_centre_hz);
      EXPECT_LE(h.centre_hz, g.max_centre_hz);
      for (int i : h.channels) {
        seen.insert(i);
        const Band b = sdr::band::measured_band(r.run.band(i), sdr::band::bin_hz(g.rate_hz));
        EXPECT_TRUE(sdr::band::holds(g, h.centre_hz, b)) << "channel " << i;
        EXPECT_LE(b.hi_hz, h.centre_hz + g.half_clean_hz());
        EXPECT_GE(b.lo_hz, h.centre_hz - g.half_clean_hz());
      }
    }
    for (int i : p.unreachable) seen.insert(i);
    for (int i = 0; i < r.run.count; ++i) EXPECT_EQ(seen.count(i), 1u) << "channel " << i;
    EXPECT_LE(static_cast<int>(p.hops.size()), r.hops);
    // Unreachable: exactly the channels whose band no centre in the range holds.
    int beyond = 0;
    for (int i = 0; i < r.run.count; ++i) {
      const Band b = sdr::band::measured_band(r.run.band(i), sdr::band::bin_hz(g.rate_hz));
      beyond += b.lo_hz < g.min_centre_hz - g.half_clean_hz() || b.hi_hz > g.max_centre_hz + g.half_clean_hz();
    }
    EXPECT_EQ(static_cast<int>(p.unreachable.size()), beyond);
    EXPECT_EQ(beyond > 0, r.unreachable);
  }
}

}  // namespace
