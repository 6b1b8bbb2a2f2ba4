// The band measurement's hand-over: one run at a time; a stop asked by the program's thread is
// seen by the worker before its next hop.
#include "sdr/band_port.h"

#include <algorithm>
#include <chrono>

namespace sdr::band {

BandPort::BandPort(std::mutex& mu, std::condition_variable& work_cv, Capturer& device, double rate_hz)
    : mu_(mu), work_cv_(work_cv), device_(device), meter_(device), rate_hz_(rate_hz) {}

int BandPort::channels_per_capture(int32_t step, char mode) const {
  const double rate = rate_hz_;
  Share& c = share_;
  // The device's own range does not matter here: a run in the middle of a common one.
  if (c.channels == 0 || c.step != step || c.mode != mode || c.rate != rate)
    c = {step, mode, rate, band::channels_per_capture({rate, 24e6, 1766e6}, step * 100.0, mode)};
  return c.channels;
}

bool BandPort::measure(const platform::BandRun& run, std::span<int16_t> levels, const Stop& stop) {
  std::unique_lock<std::mutex> lk(mu_);
  job_ = Job{run, std::vector<int16_t>(levels.size(), platform::kNoReply), true};
  work_cv_.notify_all();
  while (!job_.done) {
    done_cv_.wait_for(lk, std::chrono::milliseconds(kStopLookMs), [&] { return job_.done; });
    if (job_.done || job_.stop || !stop) continue;
    lk.unlock();
    const bool stopped = stop();
    lk.lock();
    if (stopped) job_.stop = true;
  }
  std::copy(job_.levels.begin(), job_.levels.end(), levels.begin());
  const bool ok = job_.ok && !job_.stop;
  job_ = Job{};
  return ok;
}

void BandPort::work(std::unique_lock<std::mutex>& lk, bool up) {
  job_.waiting = false;
  const platform::BandRun run = job_.run;
  std::vector<int16_t> levels(job_.levels.size(), platform::kNoReply);
  bool ok = false;
  if (up) {
    lk.unlock();
    set_rate(device_.rate_hz());
    ok = meter_.measure(run, levels, [this] {
      std::lock_guard<std::mutex> g(mu_);
      return job_.stop;
    });
    lk.lock();
  }
  job_.levels = std::move(levels);
  job_.ok = ok;
  job_.done = true;
  done_cv_.notify_all();
}

}  // namespace sdr::band
