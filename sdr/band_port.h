// The SDR port's band measurement across its two threads. The program's thread hands a run
// over and waits for it, asking its stop callback every kStopLookMs; the port's worker, which
// owns the device, measures it with SdrBandMeter through the port's device primitive (tune the
// centre, then samples from after the settle) and gives up before the next hop once stopped.
// The job is guarded by the port's mutex.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <span>
#include <vector>

#include "platform/serial/band_meter.h"
#include "sdr/band_meter.h"

namespace sdr::band {

// How often the waiting program's thread asks its stop callback.
inline constexpr int kStopLookMs = 10;

class BandPort : public platform::BandMeter {
 public:
  // `mu` and `work_cv` are the port's: its lock and the worker's wake-up.
  BandPort(std::mutex& mu, std::condition_variable& work_cv, Capturer& device, double rate_hz);

  // The program's side.
  int channels_per_capture(int32_t step, char mode) const override;
  bool measure(const platform::BandRun& run, std::span<int16_t> levels, const Stop& stop) override;

  // The worker's side. With the port's lock held: whether a run waits.
  bool pending() const { return job_.waiting; }
  // Measures the waiting run, `lk` (the port's lock) let go meanwhile; `up` the line works.
  void work(std::unique_lock<std::mutex>& lk, bool up);
  // The device's sample rate, once it is open (called by the worker).
  void set_rate(double rate_hz) { rate_hz_ = rate_hz; }

 private:
  struct Job {
    platform::BandRun run;
    std::vector<int16_t> levels;
    bool waiting = false, done = false, stop = false, ok = false;
  };

  std::mutex& mu_;
  std::condition_variable& work_cv_;
  std::condition_variable done_cv_;
  Capturer& device_;
  SdrBandMeter meter_;
  std::atomic<double> rate_hz_;
  Job job_;
  // channels_per_capture's last answer (the program's thread alone asks).
  struct Share {
    int32_t step = 0;
    char mode = 0;
    double rate = 0;
    int channels = 0;
  };
  mutable Share share_;
};

}  // namespace sdr::band
