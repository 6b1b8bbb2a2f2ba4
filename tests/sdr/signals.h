// Test signals for the SDR chain and the audio they should give: carriers modulated as the
// simulated dongle modulates them, at a frequency relative to the capture's centre (Hz), on
// the device's complex samples (a complex tone of amplitude 1 is 0 dBFS); and the strongest
// tone of recorded audio, found by an FFT with the peak interpolated between its bins.
#pragma once
#include <complex>
#include <cstdint>
#include <vector>

namespace sdrtest {

using Sample = std::complex<float>;

struct Carrier {
  char mode;         // A C N W L U
  double offset_hz;  // the carrier's frequency relative to the capture's centre
  double dbfs;       // its whole power
};

// `n` samples at `rate` of the carriers added up, from sample `first` on.
std::vector<Sample> carriers(const std::vector<Carrier>& cs, double rate, size_t n, size_t first = 0);

// The frequency of the strongest tone in the audio (Hz), 0 when it is all silence.
double tone_hz(const std::vector<float>& audio, double rate);
double tone_hz(const std::vector<int16_t>& audio, double rate);
// The largest magnitude, of full scale.
double peak(const std::vector<float>& audio);

}  // namespace sdrtest
