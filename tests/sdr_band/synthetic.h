// Synthetic captures for the band blocks, as a dongle's converter makes them: emitters at their
// frequencies (a carrier, AM, narrow or wide FM with a 1 kHz tone) at a power in dBFS, white
// noise of a density, the centre spur (a constant) and the image of an I/Q gain imbalance
// (x + e conj(x)); emitters outside the capture are filtered off. Sample n of every capture is
// taken n / rate after its start.
#pragma once
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "sdr/band_meter.h"

namespace synth {

struct Emitter {
  double freq_hz;
  double dbfs;  // its whole power
  char kind;    // 'C' carrier, 'A' AM 50 %, 'N' FM 2.5 kHz deviation, 'W' FM 75 kHz deviation
};

class Device : public sdr::band::Capturer {
 public:
  double rate = 2.4e6;
  double noise_dbfs_per_hz = -137 - 52.553;  // an empty 180 kHz channel: -137 dBFS
  double spur_dbfs = -40;
  double image_db = -40;
  std::vector<Emitter> emitters;
  std::vector<double> centres;  // of every tuning, in order
  int reads = 0;
  bool fail = false;

  double rate_hz() const override { return rate; }
  double min_centre_hz() const override { return 24e6; }
  double max_centre_hz() const override { return 1766e6; }
  double calibration_db() const override { return 0; }

  bool tune(double centre_hz, bool) override {
    if (fail) return false;
    centres.push_back(centre_hz);
    return true;
  }
  bool read(std::span<std::complex<float>> out) override {
    if (fail || centres.empty()) return false;
    ++reads;
    fill(centres.back(), out);
    return true;
  }

  void fill(double centre_hz, std::span<std::complex<float>> out) {
    constexpr double kTwoPi = 6.283185307179586;
    const double sigma = std::sqrt(std::pow(10.0, noise_dbfs_per_hz / 10) * rate / 2);
    std::normal_distribution<double> gauss(0, sigma);
    const double e = std::pow(10.0, image_db / 20), dc = std::pow(10.0, spur_dbfs / 20);
    for (size_t n = 0; n < out.size(); ++n) {
      const double t = static_cast<double>(n) / rate;
      std::complex<double> x(gauss(rng_), gauss(rng_));
      for (const Emitter& em : emitters) {
        if (std::abs(em.freq_hz - centre_hz) >= rate / 2) continue;  // the anti-alias filter's
        const double p = std::pow(10.0, em.dbfs / 10), tone = kTwoPi * 1000 * t;
        double phase = kTwoPi * (em.freq_hz - centre_hz) * t, amp = std::sqrt(p);
        if (em.kind == 'N') phase += 2.5 * std::sin(tone);
        if (em.kind == 'W') phase += 75 * std::sin(tone);
        if (em.kind == 'A') amp = std::sqrt(p / 1.125) * (1 + 0.5 * std::cos(tone));
        x += std::polar(amp, phase);
      }
      out[n] = std::complex<float>(x + e * std::conj(x) + dc);
    }
  }

 private:
  std::mt19937_64 rng_{12345};
};

}  // namespace synth
