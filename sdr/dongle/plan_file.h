// The band plan named by the device argument band=FILE, read by the module itself: it is loaded
// into any SoapySDR program, so it carries no platform layer, but reads as the suite's readers
// do (without blocking, regular files only, size checked before loading).
#pragma once
#include <string>

#include "sim/band_plan.h"

namespace dongle {

// The plan in FILE; throws std::runtime_error with the reason in the suite's words
// ("piano di banda FILE: file inesistente", "... malformato:" and the lines at fault).
sim::BandPlan load_plan(const std::string& path);

// Text from outside (a name, a value) as a message may show it: printable ASCII, else '?'.
std::string shown(const std::string& s);

}  // namespace dongle
