// The reckoning of samples made by a device without sample times, against a simulated device
// on simulated time: whole transfers handed over, a buffer that drops what it cannot hold, a
// crystal off its rate, and a reader that keeps up, lags, or is held up for longer than the
// buffer lasts.
#include "sdr/sample_reckoning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using sdr::SampleReckoning;
using Clock = SampleReckoning::Clock;

constexpr double kRate = 2.4e6;
constexpr long long kBlock = 1200;          // samples a read asks for
constexpr long long kFullBuffer = 2400000;  // what the port assumes after a drop: 1 s
constexpr long long kCapacity = 1200000;    // what the device holds: 0.5 s

struct Row {
  const char* name;
  long long transfer;  // samples handed over at once
  double ppm;          // the device's rate off its nominal one
  int hold_max_ms;     // a reader held up at most this long, now and then (0: never)
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class Reckoning : public ::testing::TestWithParam<Row> {};

TEST_P(Reckoning, NeverBelowTheSamplesMadeAndBackToOneTransferAheadOnceCaughtUp) {
  // Guards against a reckoning below the samples made (a sample of the old tuning taken for
  // one after the retune: a wrong letter) and against one left far ahead (after a drop, or as
  // the crystal parts from the clock: every retune waiting that much longer, past the reply
  // window).
  const Row row = GetParam();
  const long long on_the_way = row.transfer + static_cast<long long>(kRate / 100);
  const double true_rate = kRate * (1 + row.ppm * 1e-6);
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::seconds(10);
  long long t = 0;  // ns since t0
  auto at = [&](long long ns) { return t0 + std::chrono::nanoseconds(ns); };
  const long long stream_from = 2000000;  // the stream starts 2 ms after the reckoning
  auto made = [&](long long ns) {
    return ns <= stream_from ? 0 : static_cast<long long>(static_cast<double>(ns - stream_from) * true_rate / 1e9);
  };
  auto handed = [&](long long ns) { return made(ns) / row.transfer * row.transfer; };
  auto next_handing = [&](long long ns) {
    const long long k = handed(ns) + row.transfer;
    return stream_from + static_cast<long long>(std::ceil(static_cast<double>(k) * 1e9 / true_rate)) + 1;
  };

  SampleReckoning r;
  r.start(at(0), kRate, on_the_way, kFullBuffer);
  long long taken = 0, dropped = 0, drops = 0, empty_looks = 0;
  bool drop_to_say = false;
  auto waiting = [&] {
    const long long q = handed(t) - taken - dropped;
    if (q > kCapacity) {
      dropped += q - kCapacity;
      drop_to_say = true;
    }
    return handed(t) - taken - dropped;
  };
  auto take = [&] {
    const long long k = std::min(kBlock, waiting());
    taken += k;
    t += 2000;
    r.read(static_cast<size_t>(k), at(t));
  };
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> percent(0, 999);
  while (t < 60'000'000'000LL) {
    if (row.hold_max_ms > 0 && percent(rng) == 0)
      t += std::uniform_int_distribution<long long>(0, row.hold_max_ms * 1000000LL)(rng);
    const long long look = t;
    const long long q = waiting();
    t += 1000;
    if (drop_to_say) {
      drop_to_say = false;
      ++drops;
      r.dropped(at(t));
    } else if (q > 0) {
      take();
    } else {
      r.nothing_waiting(at(look));
      ++empty_looks;
      ASSERT_LE(r.made_by(at(look)) - (made(look) - dropped), on_the_way) << "caught up at " << look / 1000000 << " ms";
      t = std::max(t, next_handing(t));
      take();
    }
    ASSERT_GE(r.made_by(at(t)), made(t) - dropped) << "at " << t / 1000000 << " ms";
    ASSERT_EQ(r.count(), taken);
  }
  EXPECT_GT(empty_looks, 0);
  if (row.hold_max_ms > 500) {
    EXPECT_GT(drops, 0) << "the reader was held up beyond the buffer";
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, Reckoning,
                         ::testing::Values(Row{"KeepingUp", 16384, 0, 0},
                                           Row{"LargeTransfersSlowCrystalHeldUpNowAndThen", 131072, -100, 200},
                                           Row{"FastCrystalHeldUpBeyondTheBuffer", 16384, 100, 800},
                                           Row{"SmallTransfersSlowCrystalHeldUpBeyondTheBuffer", 512, -100, 800}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
