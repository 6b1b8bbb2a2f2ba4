#include "sdr/mirror.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <numbers>

namespace sdr {
namespace {

// FFTW's planner is not to be entered from two threads at once.
std::mutex g_planner;
constexpr int kEdgeBins = 2;  // the window's main lobe reaches this far past the band

}  // namespace

MirrorMeter::MirrorMeter(double rate_hz) : rate_(rate_hz), window_(kMirrorSamples) {
  constexpr double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
  const double n = static_cast<double>(kMirrorSamples);
  for (size_t i = 0; i < kMirrorSamples; ++i) {
    const double x = 2 * std::numbers::pi * static_cast<double>(i) / n;
    window_[i] = static_cast<float>(a0 - a1 * std::cos(x) + a2 * std::cos(2 * x) - a3 * std::cos(3 * x));
    window_energy_ += static_cast<double>(window_[i]) * window_[i];
  }
  std::lock_guard<std::mutex> lk(g_planner);
  auto* in = fftwf_alloc_complex(kMirrorSamples);
  in_ = in;
  plan_ = fftwf_plan_dft_1d(static_cast<int>(kMirrorSamples), in, in, FFTW_FORWARD, FFTW_ESTIMATE);
}

MirrorMeter::~MirrorMeter() {
  std::lock_guard<std::mutex> lk(g_planner);
  fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
  fftwf_free(static_cast<fftwf_complex*>(in_));
}

double MirrorMeter::mirror_dbfs(const Sample* x, double offset_hz, double half_width_hz) {
  auto* in = static_cast<fftwf_complex*>(in_);
  for (size_t i = 0; i < kMirrorSamples; ++i) {
    in[i][0] = x[i].real() * window_[i];
    in[i][1] = x[i].imag() * window_[i];
  }
  fftwf_execute(static_cast<fftwf_plan>(plan_));
  const double bin_hz = rate_ / static_cast<double>(kMirrorSamples);
  const long n = static_cast<long>(kMirrorSamples);
  const long lo = static_cast<long>(std::floor((-offset_hz - half_width_hz) / bin_hz)) - kEdgeBins;
  const long hi = static_cast<long>(std::ceil((-offset_hz + half_width_hz) / bin_hz)) + kEdgeBins;
  double sum = 0;
  for (long k = lo; k <= hi; ++k) {
    const long b = ((k % n) + n) % n;
    sum += static_cast<double>(in[b][0]) * in[b][0] + static_cast<double>(in[b][1]) * in[b][1];
  }
  // Parseval under the window: a full-scale tone's bins add up to N times the window's energy.
  const double p = sum / (static_cast<double>(kMirrorSamples) * window_energy_);
  return p > 0 ? 10 * std::log10(p) : -300;
}

}  // namespace sdr
