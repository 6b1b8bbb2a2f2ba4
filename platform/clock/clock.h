// Time: millisecond pauses, the PC tick count (18.2 per second since midnight) and the local
// date and time. Tests use a virtual clock that jumps forward on every pause.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void pause_ms(int64_t ms) = 0;
  // Monotonic milliseconds since the program started.
  virtual uint64_t now_ms() = 0;
  // The same in microseconds, for schedules finer than a millisecond; by default now_ms's.
  virtual uint64_t now_us() { return now_ms() * 1000; }
  // Pauses until now_us() reaches t (not at all once it has); by default in whole ms, rounded up.
  virtual void pause_until_us(uint64_t t);
  // Local broken-down date and time now.
  virtual std::tm local_time() = 0;
  // Ticks since midnight, 1573040 a day (the PC's 18.2 Hz counter).
  virtual uint32_t ticks();
};

class RealClock : public Clock {
 public:
  RealClock();
  void pause_ms(int64_t ms) override;
  uint64_t now_ms() override;
  uint64_t now_us() override;
  void pause_until_us(uint64_t t) override;
  std::tm local_time() override;
  // From the wall clock's own milliseconds, so the count never steps back within a second.
  uint32_t ticks() override;

 private:
  int64_t start_ns_;
  int64_t late_ns_ = 0;  // how much the pauses so far ended late, not yet made up
};

// Starts at a given local date and time; time passes only through pause_ms and advance.
class VirtualClock : public Clock {
 public:
  // Default start: 5 March 1994, 14:07:09.
  explicit VirtualClock(int year = 1994, int month = 3, int day = 5, int hour = 14, int min = 7,
                        int sec = 9);
  void pause_ms(int64_t ms) override;
  uint64_t now_ms() override { return now_; }
  std::tm local_time() override;
  void advance(uint64_t ms) { now_ += ms; }
  uint64_t pauses() const { return pauses_; }

 private:
  std::tm start_{};
  uint64_t now_ = 0;
  uint64_t pauses_ = 0;
};

// Asks the kernel to end this thread's sleeps on time, not up to its default 50 us late, which
// a schedule of millisecond steps would pay at every step; threads started later inherit it.
void precise_wakeups();

Clock& clock();
void set_clock(std::unique_ptr<Clock> c);

// Shorthands: the screen is flushed before a pause so the operator sees what waits.
void pause_ms(int64_t ms);
void pause_until_us(uint64_t t);
uint64_t now_ms();

}  // namespace platform
