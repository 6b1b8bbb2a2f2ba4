// Real and virtual clocks; ticks are derived from the local time of day.
#include "platform/clock/clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>

#include "platform/terminal/display.h"

namespace platform {
namespace {
std::unique_ptr<Clock> g_clock;

int64_t mono_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A leap second (tm_sec 60) still counts as the day's last tick.
uint32_t ticks_of(const std::tm& t, uint64_t ms) {
  uint64_t ms_of_day = (static_cast<uint64_t>(t.tm_hour) * 3600 + t.tm_min * 60 + t.tm_sec) * 1000 + ms;
  ms_of_day = std::min<uint64_t>(ms_of_day, 86399999);
  return static_cast<uint32_t>(ms_of_day * 1573040 / 86400000);
}
}  // namespace

void precise_wakeups() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }
void Clock::pause_until_us(uint64_t t) {
  const uint64_t now = now_us();
  if (t > now) pause_ms(static_cast<int64_t>((t - now + 999) / 1000));
}

// The virtual clock starts on a whole second, so its milliseconds are those of the time of day.
uint32_t Clock::ticks() { return ticks_of(local_time(), now_ms() % 1000); }

RealClock::RealClock() : start_ns_(mono_ns()) { precise_wakeups(); }

// A sleep always ends a little late (wake-up latency, ~0.1 ms). The lateness is carried into
// the next pause, up to half of it, so that runs of short pauses (the receiver pacing) keep
// their nominal rate on average while no single pause drops below half its length.
void RealClock::pause_ms(int64_t ms) {
  if (ms <= 0) return;
  int64_t want = ms * 1000000;
  int64_t cut = std::min(late_ns_, want / 2);
  int64_t start = mono_ns();
  int64_t deadline = start + want - cut;
  timespec ts{static_cast<time_t>(deadline / 1000000000), static_cast<long>(deadline % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
  late_ns_ = late_ns_ - cut + (mono_ns() - deadline);
  late_ns_ = std::clamp<int64_t>(late_ns_, 0, 1000000);
}

uint64_t RealClock::now_ms() { return static_cast<uint64_t>((mono_ns() - start_ns_) / 1000000); }

uint64_t RealClock::now_us() { return static_cast<uint64_t>((mono_ns() - start_ns_) / 1000); }

// An absolute deadline: a wake-up that comes late shortens the next pause of a schedule instead
// of adding to it.
void RealClock::pause_until_us(uint64_t t) {
  const int64_t deadline = start_ns_ + static_cast<int64_t>(t) * 1000;
  timespec ts{static_cast<time_t>(deadline / 1000000000), static_cast<long>(deadline % 1000000000)};
  while (mono_ns() < deadline && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

uint32_t RealClock::ticks() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  localtime_r(&ts.tv_sec, &t);
  return ticks_of(t, static_cast<uint64_t>(ts.tv_nsec / 1000000));
}

std::tm RealClock::local_time() {
  time_t now = time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

VirtualClock::VirtualClock(int year, int month, int day, int hour, int min, int sec) {
  start_.tm_year = year - 1900;
  start_.tm_mon = month - 1;
  start_.tm_mday = day;
  start_.tm_hour = hour;
  start_.tm_min = min;
  start_.tm_sec = sec;
  start_.tm_isdst = -1;
}

void VirtualClock::pause_ms(int64_t ms) {
  ++pauses_;
  if (ms > 0) now_ += static_cast<uint64_t>(ms);
}

std::tm VirtualClock::local_time() {
  std::tm t = start_;
  t.tm_sec += static_cast<int>(now_ / 1000);
  timegm(&t);  // normalise fields without a time zone
  return t;
}

Clock& clock() {
  if (!g_clock) g_clock = std::make_unique<VirtualClock>();
  return *g_clock;
}

void set_clock(std::unique_ptr<Clock> c) { g_clock = std::move(c); }

void pause_ms(int64_t ms) {
  flush();
  clock().pause_ms(ms);
}

void pause_until_us(uint64_t t) {
  flush();
  clock().pause_until_us(t);
}

uint64_t now_ms() { return clock().now_ms(); }

}  // namespace platform
