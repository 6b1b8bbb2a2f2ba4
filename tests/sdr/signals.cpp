/*
 * Builds test signals as sums of modulated carriers and measures the tone in recorded audio. Both
 * halves share the 1 kHz modulating tone: each modulated mode carries it, so a correct
 * demodulation should measure near 1000 Hz. Nothing is kept between calls.
 */
#include "tests/sdr/signals.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sdrtest {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kToneHz = 1000;
constexpr double kAmDepth = 0.5;
constexpr double kNarrowDevHz = 2500, kWideDevHz = 75000;

}  // namespace

std::vector<Sample> carriers(const std::vector<Carrier>& cs, double rate, size_t n, size_t first) {
  std::vector<std::complex<double>> sum(n);
  for (const Carrier& c : cs) {
    const double amp = std::sqrt(std::pow(10.0, c.dbfs / 10));
    for (size_t i = 0; i < n; ++i) {
      // Time counts from `first`, so blocks made with consecutive starts join without a phase
      // jump.
      const double t = static_cast<double>(first + i) / rate;
      const double tone = std::cos(kTwoPi * kToneHz * t);
      double phase = kTwoPi * c.offset_hz * t, a = amp;
      switch (c.mode) {
        case 'A':
          // The divisor holds the mean power at `dbfs`: at depth 0.5 the sidebands raise it to
          // 1.125 times the carrier's.
          a = amp * (1 + kAmDepth * tone) / std::sqrt(1 + kAmDepth * kAmDepth / 2);
          break;
        case 'N':
        case 'W':
          // The integral of the frequency swing: 2500 / 1000 gives a peak of 2.5 radians for N, 75
          // for W.
          phase += (c.mode == 'N' ? kNarrowDevHz : kWideDevHz) / kToneHz * std::sin(kTwoPi * kToneHz * t);
          break;
        case 'U':
          phase += kTwoPi * kToneHz * t;
          break;
        case 'L':
          phase -= kTwoPi * kToneHz * t;
          break;
        default:
          break;
      }
      sum[i] += std::polar(a, phase);
    }
  }
  std::vector<Sample> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = Sample(static_cast<float>(sum[i].real()), static_cast<float>(sum[i].imag()));
  return out;
}

double tone_hz(const std::vector<float>& audio, double rate) {
  const size_t n = audio.size();
  // Silence must leave here: equal bins would make the interpolation 0/0.
  if (n < 16 || peak(audio) == 0) return 0;
  std::vector<float> in(n);
  // A Hann window keeps the peak's neighbours for the interpolation.
  for (size_t i = 0; i < n; ++i) in[i] = audio[i] * static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * i / (n - 1)));
  std::vector<fftwf_complex> out(n / 2 + 1);
  fftwf_plan p = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in.data(), out.data(), FFTW_ESTIMATE);
  fftwf_execute(p);
  fftwf_destroy_plan(p);
  std::vector<double> mag(out.size());
  for (size_t i = 0; i < out.size(); ++i) mag[i] = std::hypot(out[i][0], out[i][1]);
  // The first and last bins are left out so that k - 1 and k + 1 exist.
  const size_t k = static_cast<size_t>(std::max_element(mag.begin() + 1, mag.end() - 1) - mag.begin());
  const double a = std::log(mag[k - 1] + 1e-30), b = std::log(mag[k] + 1e-30), c = std::log(mag[k + 1] + 1e-30);
  // Vertex of the parabola through the three log magnitudes, in bins from k. With 9600 samples at
  // 48000 Hz a bin is 5 Hz, so k = 200 and shift 0.1 give 1000.5 Hz.
  const double shift = (a - c) / (2 * (a - 2 * b + c));
  return (static_cast<double>(k) + shift) * rate / static_cast<double>(n);
}

double tone_hz(const std::vector<int16_t>& audio, double rate) {
  std::vector<float> f(audio.begin(), audio.end());
  for (float& v : f) v /= 32768.0f;
  return tone_hz(f, rate);
}

double peak(const std::vector<float>& audio) {
  double m = 0;
  for (float v : audio) m = std::max(m, static_cast<double>(std::abs(v)));
  return m;
}

}  // namespace sdrtest
