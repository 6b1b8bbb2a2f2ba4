#include "sdr/sample_reckoning.h"

namespace sdr {

void SampleReckoning::start(Clock::time_point t, double rate_hz, long long on_the_way, long long full_buffer) {
  rate_hz_ = rate_hz;
  on_the_way_ = on_the_way;
  full_buffer_ = full_buffer;
  read_ = 0;
  anchor(t, 0);
}

void SampleReckoning::read(size_t n, Clock::time_point now) {
  read_ += static_cast<long long>(n);
  if (made_by(now) < read_) anchor(now, read_ + on_the_way_);
}

void SampleReckoning::dropped(Clock::time_point now) { lower(now, read_ + full_buffer_); }

// Nothing was waiting at some moment of the look, so nothing was at its start either: only
// this reader takes samples away.
void SampleReckoning::nothing_waiting(Clock::time_point t) { lower(t, read_ + on_the_way_); }

void SampleReckoning::lower(Clock::time_point t, long long bound) {
  if (bound < made_by(t)) anchor(t, bound);
}

long long SampleReckoning::made_by(Clock::time_point t) const {
  const double s = std::chrono::duration<double>(t - anchor_).count();
  return anchor_made_ + static_cast<long long>(s * rate_hz_);
}

void SampleReckoning::anchor(Clock::time_point t, long long made) {
  anchor_ = t;
  anchor_made_ = made;
}

}  // namespace sdr
