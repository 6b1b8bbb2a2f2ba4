// What the dongle tests measure with: the simulated dongle opened through SoapySDR (only ever
// by driver=qvnsim) with its stream running, and the spectrum of a capture (a Blackman-Harris
// window, powers in dBFS summed over a band of baseband frequencies in Hz).
#pragma once
#include <SoapySDR/Device.hpp>

#include <complex>
#include <string>
#include <vector>

namespace dongle_test {

// Puts the build tree's module folder first on SOAPY_SDR_PLUGIN_PATH, keeping what was there.
void use_build_tree_module();

struct Capture {
  std::vector<std::complex<float>> samples;
  long long first_ns = 0;  // hardware time of samples[0]
  bool overflowed = false;  // the reader fell behind and the capture started again
};

class Probe {
 public:
  // "driver=qvnsim" plus `args`; tuned to `centre_hz` at `rate`, stream active.
  explicit Probe(const std::string& args = "", double centre_hz = 400e6, double rate = 2.4e6);
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  SoapySDR::Device& dev() { return *dev_; }
  double rate() const { return rate_; }
  // n contiguous samples (an overflow starts them again); a test failure on a stream error.
  Capture read(size_t n);
  // Reads and drops samples until those of hardware time `t_ns` are next.
  void skip_until(long long t_ns);
  // One read as the device gives it.
  int read_once(std::complex<float>* buf, size_t n, int& flags, long long& time_ns, long timeout_us = 1000000);

 private:
  SoapySDR::Device* dev_ = nullptr;
  SoapySDR::Stream* stream_ = nullptr;
  double rate_;
};

class Spectrum {
 public:
  Spectrum(const std::vector<std::complex<float>>& x, double rate);
  double dbfs(double f1, double f2) const;      // power in [f1, f2]
  double centroid(double f1, double f2) const;  // power-weighted mean frequency in [f1, f2]

 private:
  double rate_;
  std::vector<double> power_;  // per bin, normalised so that a band's sum is its power
};

// |mean of x[from..from+len) * e^(-j 2 pi f n / rate)|: the amplitude of a tone at f there.
double tone_amplitude(const std::vector<std::complex<float>>& x, size_t from, size_t len, double f, double rate);

}  // namespace dongle_test
