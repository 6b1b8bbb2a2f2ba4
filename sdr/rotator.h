// A complex mixer: each sample times e^(j*phase), the phase advancing by a fixed step a sample.
// The rotation is kept in double precision and renormalised every block, so its spurs stay far
// below the chain's stopband; liquid's table oscillator has spurs at -60 dBc, which would put
// copies of a strong carrier into a channel far below it. Frequencies are in cycles a sample.
#pragma once
#include <complex>
#include <cstddef>

namespace sdr {

using Sample = std::complex<float>;

class Rotator {
 public:
  // Frequency of the mix, cycles a sample (negative shifts down); the phase carries on.
  void set_frequency(double cycles_per_sample);
  void reset() { z_ = 1; }
  // out[i] = in[i] * e^(j*phase); with `conjugate`, conj(in[i]) instead. in == out is allowed.
  void mix(const Sample* in, Sample* out, size_t n, bool conjugate = false);

 private:
  std::complex<double> z_ = 1, step_ = 1;
};

}  // namespace sdr
