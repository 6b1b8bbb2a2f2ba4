// The power spectrum of one hop's capture: Welch's average of kFrames frames of kFftSize samples
// (each half over the one before) under a Nuttall window, by FFTW3 in single precision. Before
// that the capture's mean is taken off (the centre spur, a constant) and the converter's I/Q
// imbalance, which mirrors everything about the centre, is estimated from the capture itself
// and undone. Offsets are Hz from the centre; powers linear, 1 for a full-scale complex tone.
#pragma once
#include <complex>
#include <span>
#include <vector>

#include "sdr/band.h"

namespace sdr::band {

class HopSpectrum {
 public:
  HopSpectrum();
  ~HopSpectrum();
  HopSpectrum(const HopSpectrum&) = delete;
  HopSpectrum& operator=(const HopSpectrum&) = delete;

  // Samples compute() takes.
  static constexpr int kSamples = kHopSamples;
  // The spectrum of `capture` (kSamples of them; fewer leaves it empty) taken at `rate_hz`.
  void compute(std::span<const std::complex<float>> capture, double rate_hz);
  // The power in a band of offsets from the centre (measured_band's): the bins whose centres
  // lie inside it, none within kCentreGuardHz of the centre.
  double power(const Band& offsets) const;
  // The image coefficient found: the mirrored signal's amplitude relative to the signal's.
  std::complex<double> image() const { return image_; }
  double bin_hz() const { return bin_hz_; }

 private:
  struct Plan;
  Plan* plan_;
  std::vector<float> window_;
  std::vector<std::complex<float>> frames_;  // every frame's FFT, kFftSize each
  std::vector<double> power_;                // by bin, index 0 the lowest offset (-rate / 2)
  std::complex<double> image_{};
  double bin_hz_ = 0;
};

}  // namespace sdr::band
