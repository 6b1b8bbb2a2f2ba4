// A device for the port's tests, streaming in real time as a dongle does: carriers at their
// frequencies (at tuner gain 40 dB; the gain shifts them), noise, the centre spur and each
// carrier's image mirrored about the centre 40 dB down. A retune shows in the samples from its
// time plus `settle_ms` on; before that they are the old tuning's. Its crystal may be off, and
// it cannot correct that itself. It hands over whole reads only, once their last sample is
// made. It can be made to stream without sample times, to refuse to open, to hold a reader up,
// or to stop streaming (a dongle pulled out).
#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "sdr/device.h"
#include "sdr/rotator.h"

namespace sdrtest {

struct FakeEmitter {
  double hz;
  char mode;
  double dbfs;  // at tuner gain 40 dB
};

struct FakeOptions {
  std::vector<FakeEmitter> emitters;
  bool timed = true;
  int settle_ms = 10;
  double noise_dbfs = -125;  // over the whole capture
  double spur_dbfs = -40;
  double image_db = -40;
  double crystal_ppm = 0;  // the tuner's oscillator runs this fast, uncorrected by the device
};

// What the test sees of the device, shared with it.
struct FakeControl {
  std::atomic<bool> refuse_open{false};
  std::atomic<bool> lost{false};
  std::atomic<int> opens{0};
  std::atomic<int> retunes{0};
  std::atomic<double> gain_db{0};
  std::atomic<bool> auto_gain{false};
  // The next read skips this many samples, as a dongle's full buffers lose them: said as an
  // overflow, or only by the sample times.
  std::atomic<int> drop{0};
  std::atomic<bool> drop_said{true};
  // The next read returns this much later, as a reader held up on a loaded machine: the
  // samples made meanwhile wait in the device; `holding` while it does.
  std::atomic<int> hold_ms{0};
  std::atomic<bool> holding{false};
  std::atomic<long long> samples_read{0};
  // The serial of the device plugged in; another one may take its place.
  std::atomic<int> serial{1};
};

class FakeDevice : public sdr::Device {
 public:
  FakeDevice(FakeOptions o, FakeControl& c) : o_(std::move(o)), c_(c) {}
  std::string open(sdr::DeviceFacts& facts, const std::string& serial) override;
  void close() override {}
  std::string tune(double centre_hz, double& actual_hz) override;
  std::string set_gain(bool automatic, double db) override;
  std::string set_ppm(double) override { return "non supportato"; }
  long long now_ns() override;
  sdr::ReadResult read(sdr::Sample* out, size_t n, int timeout_ms) override;

 private:
  using Clock = std::chrono::steady_clock;
  FakeOptions o_;
  FakeControl& c_;
  Clock::time_point t0_;
  size_t next_ = 0;  // the next sample's number
  std::mutex mu_;
  double centre_ = 100e6, old_centre_ = 100e6;
  long long change_ns_ = 0;  // the new centre shows from here
  struct Voice {
    double hz;
    bool image;  // mirrored about the centre
    double dbfs;
    std::vector<sdr::Sample> table;  // one period of the modulation at 0 Hz
    sdr::Rotator turn;
  };
  std::vector<Voice> voices_;

  // The voice's frequency in a capture centred on `centre`, Hz from the centre.
  double offset(const Voice& voice, double centre) const;
  // Drops the next `samples` samples, unread.
  void skip(size_t samples);
};

}  // namespace sdrtest
