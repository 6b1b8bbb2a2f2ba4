// A hop's spectrum. The image: a converter whose I and Q arms differ gives y = x + k conj(x),
// so bin f holds k conj(X(-f)) beside its own X(f). Over the bin pairs where one side is far
// stronger than the other (a signal and its image, not two signals), the frames' sums of
// Y(f) Y(-f) over |Y(f)|^2 + |Y(-f)|^2 give k / (1 + |k|^2); each frame's bins are then mended as
// (Y(f) - k conj(Y(-f))) / (1 - |k|^2) before their power is taken.
#include "sdr/band_spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

namespace sdr::band {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Nuttall's four-term window with a continuous first derivative: sidelobes 93 dB down and
// falling 18 dB an octave, so a strong carrier leaves nothing in channels a few bins away.
constexpr double kNuttall[4] = {0.355768, 0.487396, 0.144232, 0.012604};
// A bin pair counts for the image when one side is this many times the other (30 dB): an
// image is 40 dB or more under its signal; two signals, or noise, are closer.
constexpr double kOneSided = 1000;

// FFTW's planner is not thread-safe by itself, and the ports plan from their own threads (the
// band's spectra, the SDR port's mirror): it is made so before main() starts any thread.
const bool kPlannerThreadSafe = [] {
  fftwf_make_planner_thread_safe();
  return true;
}();

}  // namespace

struct HopSpectrum::Plan {
  fftwf_complex* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
};

HopSpectrum::HopSpectrum() : plan_(new Plan), window_(kFftSize) {
  plan_->in = fftwf_alloc_complex(kFftSize);
  plan_->out = fftwf_alloc_complex(kFftSize);
  plan_->plan = fftwf_plan_dft_1d(kFftSize, plan_->in, plan_->out, FFTW_FORWARD, FFTW_ESTIMATE);
  for (int n = 0; n < kFftSize; ++n) {
    const double x = kTwoPi * n / kFftSize;
    window_[n] = static_cast<float>(kNuttall[0] - kNuttall[1] * std::cos(x) + kNuttall[2] * std::cos(2 * x) -
                                    kNuttall[3] * std::cos(3 * x));
  }
}

HopSpectrum::~HopSpectrum() {
  fftwf_destroy_plan(plan_->plan);
  fftwf_free(plan_->in);
  fftwf_free(plan_->out);
  delete plan_;
}

void HopSpectrum::compute(std::span<const std::complex<float>> capture, double rate_hz) {
  power_.clear();
  image_ = {};
  if (capture.size() < static_cast<size_t>(kSamples) || rate_hz <= 0) return;
  constexpr int N = kFftSize;
  bin_hz_ = rate_hz / N;

  std::complex<double> sum = 0;
  for (int i = 0; i < kSamples; ++i) sum += std::complex<double>(capture[i]);
  const std::complex<float> mean(sum / static_cast<double>(kSamples));

  frames_.resize(static_cast<size_t>(kFrames) * N);
  auto* in = reinterpret_cast<std::complex<float>*>(plan_->in);
  const auto* out = reinterpret_cast<const std::complex<float>*>(plan_->out);
  for (int f = 0; f < kFrames; ++f) {
    const std::complex<float>* x = capture.data() + static_cast<size_t>(f) * (N / 2);
    for (int n = 0; n < N; ++n) in[n] = (x[n] - mean) * window_[n];
    fftwf_execute(plan_->plan);
    std::copy(out, out + N, frames_.begin() + static_cast<ptrdiff_t>(f) * N);
  }

  // The image coefficient from the one-sided pairs outside the centre guard.
  const int guard = static_cast<int>(std::ceil(kCentreGuardHz / bin_hz_));
  std::complex<double> cross = 0;
  double both = 0;
  for (int k = guard + 1; k < N / 2; ++k) {
    double a = 0, b = 0;
    std::complex<double> c = 0;
    for (int f = 0; f < kFrames; ++f) {
      const std::complex<double> p(frames_[static_cast<size_t>(f) * N + k]);
      const std::complex<double> m(frames_[static_cast<size_t>(f) * N + (N - k)]);
      a += std::norm(p), b += std::norm(m), c += p * m;
    }
    if (std::max(a, b) < kOneSided * std::min(a, b)) continue;
    cross += c, both += a + b;
  }
  // Over a one-sided pair the sums give k / (1 + |k|^2), not k itself.
  if (const double r = both > 0 ? std::abs(cross) / both : 0; r > 0 && r < 0.5)
    image_ = cross / both / r * ((1 - std::sqrt(1 - 4 * r * r)) / (2 * r));

  // Welch's average, normalised so that a tone's bins add up to its power.
  double w2 = 0;
  for (float w : window_) w2 += double{w} * w;
  const double mend = 1 / (1 - std::norm(image_));
  const double scale = mend * mend / (static_cast<double>(kFrames) * N * w2);
  const std::complex<float> kf(image_);
  power_.assign(N, 0);
  for (int f = 0; f < kFrames; ++f) {
    const std::complex<float>* X = frames_.data() + static_cast<size_t>(f) * N;
    for (int k = 0; k < N; ++k) {
      const std::complex<float> y = X[k] - kf * std::conj(X[(N - k) % N]);
      power_[(k + N / 2) % N] += std::norm(y);
    }
  }
  for (double& p : power_) p *= scale;
}

double HopSpectrum::power(const Band& offsets) const {
  if (power_.empty()) return 0;
  const int N = static_cast<int>(power_.size());
  // Bin i is the offset (i - N / 2) * bin_hz_.
  const int first = std::max(static_cast<int>(std::ceil(offsets.lo_hz / bin_hz_)) + N / 2, 0);
  const int last = std::min(static_cast<int>(std::floor(offsets.hi_hz / bin_hz_)) + N / 2, N - 1);
  const int guard = static_cast<int>(std::ceil(kCentreGuardHz / bin_hz_));
  double p = 0;
  for (int i = first; i <= last; ++i)
    if (std::abs(i - N / 2) > guard) p += power_[i];
  return p;
}

}  // namespace sdr::band
