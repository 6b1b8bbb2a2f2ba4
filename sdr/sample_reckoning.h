// The samples a device without sample times has made, reckoned from the wall clock. Samples
// are numbered as read (those the device drops are not numbered). The reckoning is never fewer
// than were made, so a sample numbered below it at a retune is never taken for one after it:
// it starts before the device's stream does and runs at the device's rate; it is lowered to
// what the device can still hold whenever that is known (all read but those on their way when
// nothing is waiting; a full buffer when it says it dropped samples); it is raised when reads
// overtake it (the device runs faster than its rate says).
#pragma once
#include <chrono>
#include <cstddef>

namespace sdr {

class SampleReckoning {
 public:
  using Clock = std::chrono::steady_clock;

  // From `t`, before the device starts streaming at `rate_hz`. `on_the_way`: samples made but
  // not yet handed over while nothing is waiting; `full_buffer`: what the device holds at most.
  void start(Clock::time_point t, double rate_hz, long long on_the_way, long long full_buffer);
  // `n` samples read, at `now`.
  void read(size_t n, Clock::time_point now);
  // The device said it dropped samples, at `now`.
  void dropped(Clock::time_point now);
  // A look for samples that began at `t` found none waiting.
  void nothing_waiting(Clock::time_point t);
  // Whether such a look at `t` would lower it: else a look is not worth its call.
  bool lowers(Clock::time_point t) const { return read_ + on_the_way_ < made_by(t); }

  long long count() const { return read_; }  // samples read
  long long made_by(Clock::time_point t) const;

 private:
  void lower(Clock::time_point t, long long bound);
  void anchor(Clock::time_point t, long long made);

  double rate_hz_ = 1;
  long long on_the_way_ = 0, full_buffer_ = 0;
  long long read_ = 0;
  Clock::time_point anchor_{};
  long long anchor_made_ = 0;
};

}  // namespace sdr
