// The power at the mirror image of a channel about the capture's centre, where a dongle's
// image of a strong emitter comes from: one FFT (FFTW) of kMirrorSamples device samples under
// a Blackman-Harris window (sidelobes 92 dB down), the bins of the mirrored band summed.
// Frequencies are relative to the capture's centre, Hz; powers in dBFS.
#pragma once
#include <complex>
#include <cstddef>
#include <vector>

namespace sdr {

using Sample = std::complex<float>;
inline constexpr size_t kMirrorSamples = 8192;

class MirrorMeter {
 public:
  explicit MirrorMeter(double rate_hz);
  ~MirrorMeter();
  MirrorMeter(const MirrorMeter&) = delete;
  MirrorMeter& operator=(const MirrorMeter&) = delete;

  // The power within `half_width_hz` of -`offset_hz` in x[0..kMirrorSamples).
  double mirror_dbfs(const Sample* x, double offset_hz, double half_width_hz);

 private:
  double rate_;
  std::vector<float> window_;
  double window_energy_ = 0;
  void* in_ = nullptr;
  void* plan_ = nullptr;
};

}  // namespace sdr
