// The clocks: ticks of the PC counter from the time of day, the date rolling over midnight,
// pauses that only move virtual time, and real ticks that never step back.
#include <gtest/gtest.h>

#include "platform/clock/clock.h"

namespace {

TEST(VirtualClock, TicksFollowTheTimeOfDayAndStartAgainAtMidnight) {
  // Guards against a tick rate other than 1573040 a day, or ticks that keep growing past
  // midnight (the monitor's durations rely on the wrap).
  struct Case {
    int hour, min, sec;
    uint64_t later_ms;
    uint32_t ticks;
    int mday;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 5},
      {0, 0, 1, 0, 18, 5},            // 18.2 a second, whole ticks
      {0, 0, 10, 0, 182, 5},
      {12, 0, 0, 0, 786520, 5},       // half a day
      {23, 59, 59, 999, 1573039, 5},  // the last tick of the day
      {23, 59, 59, 1000, 0, 6},       // midnight: the count starts again, the date moves on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    platform::VirtualClock clock(1994, 3, 5, c.hour, c.min, c.sec);
    clock.pause_ms(static_cast<int64_t>(c.later_ms));
    EXPECT_EQ(clock.ticks(), c.ticks);
    EXPECT_EQ(clock.local_time().tm_mday, c.mday);
    EXPECT_EQ(clock.now_ms(), c.later_ms);
    EXPECT_EQ(clock.pauses(), 1u);
  }
}

TEST(RealClock, TicksNeverStepBackWithinADay) {
  // Guards against mixing the wall clock's seconds with milliseconds counted from another
  // origin, which makes the count drop by a second's worth once a second.
  platform::RealClock clock;
  uint32_t last = clock.ticks();
  const uint64_t end = clock.now_ms() + 1100;  // over one whole second boundary
  while (clock.now_ms() < end) {
    clock.pause_ms(1);
    const uint32_t t = clock.ticks();
    if (t < last && last - t > 1500000) break;  // midnight
    ASSERT_GE(t, last);
    last = t;
  }
}

}  // namespace
