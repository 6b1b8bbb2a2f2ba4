// Channels per second of the range scanner (ENTER at every hit) through qvnsim on a
// pseudo-terminal with its line timing (the termios path a real receiver takes), at Ritardo 1,
// 3 and 7, against both bounds of bench/support/bounds.h: the slower of the pacing and the line,
// and the exact sequence of waits and bytes. Every second channel carries a signal ("K"), the
// others none ("%"): a reply read for the wrong channel shows as the other one, and is counted.
// Beside it, labelled, the in-process simulator without line time against the pacing alone.
//
//   bench_scan_rate [CHANNELS_AT_RIT_1]   (default 200; rit 3 and 7 a third and a seventh)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/bounds.h"
#include "bench/support/scanner_run.h"
#include "platform/clock/clock.h"
#include "platform/real_backends.h"
#include "sim/sim_port.h"
#include "tests/support/receiver_ways.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kReplyDelayMs = 3;  // qvnsim's default, given explicitly

char expected(int32_t freq) { return ((freq - bench::kScanFirst) / bench::kScanStep) % 2 == 0 ? 'K' : '%'; }

std::vector<sim::Emitter> plan() {
  std::vector<sim::Emitter> e;
  for (int k = 0; k < bench::kScanChannels; k += 2)
    e.push_back({bench::kScanFirst + k * bench::kScanStep, 'N', 12000, 'K' - 'A'});
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  const int channels_rit1 = argc > 1 ? std::max(20, std::atoi(argv[1])) : 200;
  bool ok = true;
  std::printf("through qvnsim on a pseudo-terminal, line timing on (4800 bit/s 8N2, reply delay %d ms)\n",
              kReplyDelayMs);
  std::printf("%4s %9s %8s %9s %9s %10s %9s %8s %9s\n", "rit", "pacing/s", "line/s", "slower/s", "exact/s",
              "scanner/s", "/ slower", "/ exact", "wrong");
  for (int rit : {1, 3, 7}) {
    const int channels = std::max(20, channels_rit1 / rit);
    const bench::Bounds b = bench::channel_bounds(rit, kReplyDelayMs);
    TestEnv env;
    ways::ReceiverWay way(ways::Way::pty, {plan(), {}, kReplyDelayMs, false});
    if (!way.problem().empty()) {
      std::printf("qvnsim: %s\n", way.problem().c_str());
      return 1;
    }
    const bench::ScanResult r = bench::run_scanner(
        rit, channels, platform::make_device_serial_factory()(0, platform::serial_device_name(0)), expected);
    const double slower = 1000 / b.slower_ms(), exact = 1000 / b.exact_ms;
    std::printf("%4d %9.2f %8.2f %9.2f %9.2f %10.2f %9.3f %8.3f %4d/%-4d\n", rit, 1000 / b.pacing_ms,
                1000 / b.line_ms, slower, exact, r.channels_per_s, r.channels_per_s / slower,
                r.channels_per_s / exact, r.wrong, r.replies);
    ok = ok && r.channels_per_s / exact >= 0.98 && r.wrong == 0;
  }
  std::printf("in-process simulator, no line time (the pacing alone is the exact sequence)\n");
  for (int rit : {1, 3, 7}) {
    const int channels = std::max(20, channels_rit1 / rit);
    const double pacing = 1000 / bench::channel_bounds(rit, 0).pacing_ms;
    TestEnv env;
    sim::SimOptions o;
    o.plan = sim::BandPlan{plan()};
    o.line_time = false;
    o.log_capacity = 0;
    const bench::ScanResult r = bench::run_scanner(
        rit, channels, std::make_unique<sim::SimPort>([] { return platform::clock().now_ms(); }, o), expected);
    std::printf("%4d %9.2f %8s %9.2f %9.2f %10.2f %9.3f %8.3f %4d/%-4d in-process\n", rit, pacing, "-", pacing,
                pacing, r.channels_per_s, r.channels_per_s / pacing, r.channels_per_s / pacing, r.wrong, r.replies);
  }
  std::printf("goal: through the pty at least 0.98 of the exact sequence, no reply for the wrong channel: %s\n",
              ok ? "met" : "NOT met");
  return ok ? 0 : 1;
}
