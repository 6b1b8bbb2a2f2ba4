// The simulated receiver's band plan: emitters with a frequency (units of 100 Hz, as the
// command string counts), a mode letter, an occupied width in Hz, a level 0..15 ("A".."P")
// and an optional on/off pattern that repeats from time 0.
// Text form, one emitter a line: FREQ MODE WIDTH_HZ LEVEL [ON_S OFF_S], '#' starts a comment.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct Emitter {
  int32_t freq;      // units of 100 Hz, within cmdstring's range
  char mode;         // A C N W L U
  int32_t width_hz;  // the level falls to nothing at half this width either side
  int level;         // 0 = "A" .. 15 = "P"
  uint32_t on_ms = 0, off_ms = 0;  // both 0: always on
};

struct BandPlan {
  std::vector<Emitter> emitters;
};

struct PlanError {
  int line;  // 1-based
  std::string message;
  std::string text() const;  // "riga N: message"
};

struct PlanResult {
  BandPlan plan;  // the well-formed lines; malformed ones are left out
  std::vector<PlanError> errors;
};

// Never fails on any bytes: malformed lines come back as errors with their line numbers.
PlanResult parse_band_plan(std::string_view text);

// The built-in plan (the text of data/bandplan.txt, compiled in).
std::string_view default_band_plan_text();
const BandPlan& default_band_plan();

}  // namespace sim
