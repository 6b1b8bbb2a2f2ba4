// The dongle tests' instruments. The spectrum's bins are scaled by N * sum(w^2), so that the
// sum over a band is the power of a tone or of noise there alike.
#include "dongle_probe.h"

#include <SoapySDR/Errors.hpp>
#include <SoapySDR/Formats.h>
#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dongle_test {

void use_build_tree_module() {
  // The static's initialiser runs once per process, so later probes don't prepend the folder to
  // the path again.
  static const bool done = [] {
    std::string path = QVN_DONGLE_MODULE_DIR;
    if (const char* old = std::getenv("SOAPY_SDR_PLUGIN_PATH"); old && *old) path += ":" + std::string(old);
    return setenv("SOAPY_SDR_PLUGIN_PATH", path.c_str(), 1) == 0;
  }();
  (void)done;
}

// The module path must be set before make(), since SoapySDR loads its modules on first use. The
// closing skip drops 50 ms of samples, counted in nanoseconds of hardware time.
Probe::Probe(const std::string& args, double centre_hz, double rate) : rate_(rate) {
  use_build_tree_module();
  dev_ = SoapySDR::Device::make("driver=qvnsim" + (args.empty() ? "" : "," + args));
  dev_->setSampleRate(SOAPY_SDR_RX, 0, rate);
  dev_->setFrequency(SOAPY_SDR_RX, 0, centre_hz);
  stream_ = dev_->setupStream(SOAPY_SDR_RX, SOAPY_SDR_CF32);
  dev_->activateStream(stream_);
  // From here on the tuning above holds.
  skip_until(dev_->getHardwareTime() + 50'000'000);
}

Probe::~Probe() {
  if (stream_) {
    dev_->deactivateStream(stream_);
    dev_->closeStream(stream_);
  }
  SoapySDR::Device::unmake(dev_);
}

int Probe::read_once(std::complex<float>* buf, size_t n, int& flags, long long& time_ns, long timeout_us) {
  void* buffs[] = {buf};
  return dev_->readStream(stream_, buffs, n, flags, time_ns, timeout_us);
}

// Collects n samples over as many reads as it takes. A stream error returns the capture cut to
// what had arrived, so callers may get fewer than n.
Capture Probe::read(size_t n) {
  Capture c;
  c.samples.resize(n);
  size_t got = 0;
  while (got < n) {
    int flags = 0;
    long long t = 0;
    const int r = read_once(c.samples.data() + got, n - got, flags, t);
    if (r == SOAPY_SDR_OVERFLOW) {
      // Samples on either side of the loss would not be contiguous. With got back at 0, the next
      // good read also sets first_ns anew.
      got = 0, c.overflowed = true;
      continue;
    }
    if (r <= 0) {
      ADD_FAILURE() << "readStream: " << SoapySDR::errToStr(r);
      c.samples.resize(got);
      return c;
    }
    if (got == 0) c.first_ns = t;
    got += static_cast<size_t>(r);
  }
  return c;
}

void Probe::skip_until(long long t_ns) {
  std::vector<std::complex<float>> buf(16384);
  long long next = -1;  // hardware time of the next sample, once a read has told it
  for (;;) {
    // A single sample is enough to learn the stream's time, and it cannot overshoot t_ns by more
    // than itself.
    size_t want = 1;
    if (next >= 0) {
      if (next >= t_ns) return;
      // Rounding up keeps the count at 1 or more: 100 ns left at 2.4 MS/s is 0.24 of a sample, so
      // one is read.
      want = std::min(buf.size(), static_cast<size_t>(std::ceil(static_cast<double>(t_ns - next) * rate_ / 1e9)));
    }
    int flags = 0;
    long long t = 0;
    const int r = read_once(buf.data(), want, flags, t);
    if (r == SOAPY_SDR_OVERFLOW) {
      // The lost stretch makes the predicted time useless, so the next pass reads one sample to
      // learn it again.
      next = -1;
      continue;
    }
    if (r <= 0) {
      ADD_FAILURE() << "readStream: " << SoapySDR::errToStr(r);
      return;
    }
    next = t + std::llround(r * 1e9 / rate_);
  }
}

Spectrum::Spectrum(const std::vector<std::complex<float>>& x, double rate) : rate_(rate) {
  const size_t n = x.size();
  fftw_complex* buf = fftw_alloc_complex(n);
  fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
  double w2 = 0;
  for (size_t i = 0; i < n; ++i) {
    // Dividing by n, not n - 1, makes the window periodic over the transform's length.
    const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
    const double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
    buf[i][0] = w * x[i].real(), buf[i][1] = w * x[i].imag();
    w2 += w * w;
  }
  fftw_execute(plan);
  power_.resize(n);
  for (size_t k = 0; k < n; ++k)
    power_[k] = (buf[k][0] * buf[k][0] + buf[k][1] * buf[k][1]) / (static_cast<double>(n) * w2);
  fftw_destroy_plan(plan);
  fftw_free(buf);
}

namespace {
template <class F>
void each_bin(size_t n, double rate, double f1, double f2, F&& f) {
  for (size_t k = 0; k < n; ++k) {
    // Bins from n/2 up stand for negative frequencies: with n = 65536 at 2.4 MS/s, bin 65535 is
    // -36.6 Hz, not 2.4 MHz.
    const double hz = (k < n / 2 ? static_cast<double>(k) : static_cast<double>(k) - static_cast<double>(n)) *
                      rate / static_cast<double>(n);
    if (hz >= f1 && hz <= f2) f(k, hz);
  }
}
}  // namespace

// A band narrower than a bin may hold none, and the result is then minus infinity.
double Spectrum::dbfs(double f1, double f2) const {
  double p = 0;
  each_bin(power_.size(), rate_, f1, f2, [&](size_t k, double) { p += power_[k]; });
  return 10 * std::log10(p);
}

double Spectrum::centroid(double f1, double f2) const {
  double p = 0, pf = 0;
  each_bin(power_.size(), rate_, f1, f2, [&](size_t k, double hz) {
    p += power_[k];
    pf += power_[k] * hz;
  });
  return pf / p;
}

// The band rejected depends on len: 240 samples at 2.4 MS/s hold 10 cycles of 100 kHz, so a tone
// at -100 kHz averages out to zero there. The caller keeps from + len within x and len above 0.
double tone_amplitude(const std::vector<std::complex<float>>& x, size_t from, size_t len, double f, double rate) {
  std::complex<double> sum = 0;
  for (size_t i = from; i < from + len; ++i)
    sum += std::complex<double>(x[i]) * std::polar(1.0, -2 * M_PI * f * static_cast<double>(i) / rate);
  return std::abs(sum) / static_cast<double>(len);
}

}  // namespace dongle_test
