// One SDR device as the port's worker drives it, every call from that thread: open it with
// its receive stream running, tune its centre, set its gain, read blocks of complex samples
// (CF32, a complex tone of amplitude 1 is 0 dBFS). A sample's time, where the device gives
// one, is on the device's clock in ns; getHardwareTime's "now" is on the same clock. Errors
// come back as text (plain words with the device library's own reason).
#pragma once
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

namespace sdr {

using Sample = std::complex<float>;

struct FrequencyRange {
  double lo_hz, hi_hz;
};

// What an open device can do.
struct DeviceFacts {
  double rate_hz = 0;
  std::vector<FrequencyRange> ranges;  // where it tunes
  double gain_min_db = 0, gain_max_db = 0;
  bool has_agc = false;
  bool corrects_ppm = false;  // the device corrects its crystal itself
  bool has_time = false;      // samples carry their time
  size_t transfer = 0;        // samples the driver hands over at once (its stream's MTU)
  std::string serial;         // what tells it from another device of its kind; "" if nothing
};

struct ReadResult {
  enum Kind { ok, overflow, lost };  // overflow: samples were dropped before these
  Kind kind = ok;
  size_t count = 0;
  bool timed = false;
  long long time_ns = 0;  // of the first sample, when timed
  std::string why;        // when lost
};

class Device {
 public:
  virtual ~Device() = default;
  // Opens the device (again, after close) and starts its stream; "" when done, else why not.
  // With `serial`, only the device of that serial.
  virtual std::string open(DeviceFacts& facts, const std::string& serial) = 0;
  virtual void close() = 0;
  // The centre it tuned to, Hz; "" or why not.
  virtual std::string tune(double centre_hz, double& actual_hz) = 0;
  virtual std::string set_gain(bool automatic, double db) = 0;
  virtual std::string set_ppm(double ppm) = 0;
  // The device's clock now, ns (has_time only).
  virtual long long now_ns() = 0;
  // Up to `n` samples into `out`, waiting for them at most `timeout_ms`. With 0, only what
  // is waiting already: a count of 0 says the device has nothing handed over to read.
  virtual ReadResult read(Sample* out, size_t n, int timeout_ms) = 0;
};

}  // namespace sdr
