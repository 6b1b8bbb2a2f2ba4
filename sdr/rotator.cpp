#include "sdr/rotator.h"

#include <cmath>
#include <numbers>

namespace sdr {

void Rotator::set_frequency(double cycles_per_sample) {
  step_ = std::polar(1.0, 2 * std::numbers::pi * cycles_per_sample);
}

void Rotator::mix(const Sample* in, Sample* out, size_t n, bool conjugate) {
  // Four rotations a step of four samples apart, so the multiplications do not wait on each
  // other; written out, as std::complex's multiply checks for infinities at every sample.
  constexpr int kLanes = 4;
  double zr[kLanes], zi[kLanes];
  std::complex<double> z = z_;
  for (int k = 0; k < kLanes; ++k) {
    zr[k] = z.real();
    zi[k] = z.imag();
    z *= step_;
  }
  const std::complex<double> step4 = step_ * step_ * step_ * step_;
  const double sr = step4.real(), si = step4.imag();
  const float sign = conjugate ? -1.0f : 1.0f;
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (int k = 0; k < kLanes; ++k) {
      const float xr = in[i + k].real(), xi = sign * in[i + k].imag();
      const float cr = static_cast<float>(zr[k]), ci = static_cast<float>(zi[k]);
      out[i + k] = Sample(xr * cr - xi * ci, xr * ci + xi * cr);
      const double r = zr[k] * sr - zi[k] * si;
      zi[k] = zr[k] * si + zi[k] * sr;
      zr[k] = r;
    }
  }
  // The rest, one at a time from the first lane's rotation.
  z = {zr[0], zi[0]};
  for (; i < n; ++i) {
    const Sample x = conjugate ? std::conj(in[i]) : in[i];
    out[i] = Sample(x.real() * static_cast<float>(z.real()) - x.imag() * static_cast<float>(z.imag()),
                    x.real() * static_cast<float>(z.imag()) + x.imag() * static_cast<float>(z.real()));
    z = {z.real() * step_.real() - z.imag() * step_.imag(), z.real() * step_.imag() + z.imag() * step_.real()};
  }
  z_ = z / std::hypot(z.real(), z.imag());
}

}  // namespace sdr
