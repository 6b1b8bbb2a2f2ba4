// The range scanner (qvnmain's Monitorizza > Scanner, ENTER at every hit) over a given port on
// the real clock, from 145.000 to 146.000 MHz narrow FM by 25 kHz, timed from its first channel
// to its (n + 1)-th. A channel is a new frequency tuned: a tuning sent again (the first one, a
// line mended) is not one. Every level reply can be checked against the channel it was read for.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/serial/serial.h"

namespace bench {

constexpr int32_t kScanFirst = 1450000, kScanStep = 250;  // counts of 100 Hz
constexpr int kScanChannels = 41;                         // 145.000 to 146.000 MHz

struct ScanResult {
  double channels_per_s = 0;
  int replies = 0, wrong = 0;  // level replies read, and those not the channel's
};

// The level the channel at `freq` answers, or 0 when any will do.
using Expected = std::function<char(int32_t freq)>;

// Runs the scanner at delay `rit` over `line` (installed as port 0) for `channels` channels.
// Construct a TestEnv first; the clock is set to the real one.
ScanResult run_scanner(int rit, int channels, std::unique_ptr<platform::SerialPort> line,
                       const Expected& expected = nullptr);

}  // namespace bench
