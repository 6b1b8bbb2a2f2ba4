// The fastest a receiver exchange can go, in ms, from the link's rules: before each byte a
// pacing wait of rit ms, and a byte goes only once the line has sent the one before (c ms a
// character at 4800 bit/s 8N2); the receiver answers d ms after a request's CR reached it.
// Three bounds for each exchange: the pacing alone, the line alone, and the exact sequence of
// both (waits that cannot overlap the line, bytes that cannot overlap the waits).
#pragma once
#include <algorithm>

#include "platform/serial/serial.h"

namespace bench {

// The line's time of one character at 4800 bit/s 8N2 (2.29 ms).
inline double char_ms() { return static_cast<double>(platform::char_time_ns(0xC7)) / 1e6; }

struct Bounds {
  double pacing_ms, line_ms, exact_ms;
  double slower_ms() const { return std::max(pacing_ms, line_ms); }
};

// A tuning (two waits, then twelve characters and CR, each after a wait) and a level request
// ("Y" and CR after a wait each, two more waits, then the reply): a channel of the range
// scanner, or a set-and-read round trip of qvnrigd. In the exact sequence the two waits before
// the tuning's first character find the line idle, the next 14 characters each wait for the
// longer of rit and the line, and the reply comes after the longer of two waits and the CR's
// and the reply's line time with the receiver's d.
inline Bounds channel_bounds(int rit, double d, double c = char_ms()) {
  const double m = std::max<double>(rit, c), reply = std::max(2.0 * rit, 2 * c + d);
  return {18.0 * rit, 16 * c + d, 2.0 * rit + 14 * m + reply};
}

// A step of the analyzer: a tuning, then max(rit, 2) - 1 level requests; the first follows the
// tuning's CR on the line, each later one starts a wait after the reply before it.
inline Bounds analyzer_step_bounds(int rit, double d, double c = char_ms()) {
  const int requests = std::max(rit, 2) - 1;
  const double m = std::max<double>(rit, c), reply = std::max(2.0 * rit, 2 * c + d);
  const double exact = 2.0 * rit + 12 * m + (2 * m + reply) + (requests - 1) * (rit + m + reply);
  return {(14.0 + 4.0 * requests) * rit, 13 * c + requests * (3 * c + d), exact};
}

}  // namespace bench
