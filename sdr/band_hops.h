// The hops that measure a run of channels: where to put the capture's centre each time so that
// every channel's band lies in the clean part of one capture. Channels are indices into the
// run, frequencies Hz. Hops go upwards; each takes the lowest channel still unmeasured and
// the centre, within a step below the highest that holds it, that leaves no channel behind
// for longest, then holds the most.
#pragma once
#include <vector>

#include "sdr/band.h"

namespace sdr::band {

struct Geometry {
  double rate_hz;                  // the capture's sample rate
  double min_centre_hz, max_centre_hz;  // the tuner's range
  double half_clean_hz() const { return kCleanShare * rate_hz / 2; }
};

struct Run {
  double first_hz, step_hz;
  int count;
  char mode;
  Band band(int i) const { return channel_band(first_hz + i * step_hz, mode); }
};

struct Hop {
  double centre_hz;
  std::vector<int> channels;  // measured in this hop, in increasing order
};

struct HopPlan {
  std::vector<Hop> hops;
  std::vector<int> unreachable;  // channels no capture within the tuner's range holds cleanly
};

// Whether a capture centred on `centre_hz` holds `b` in its clean part.
bool holds(const Geometry& g, double centre_hz, const Band& b);
HopPlan plan_hops(const Geometry& g, const Run& run);
// Channels of this step and mode that one capture holds side by side from the first on.
int channels_per_capture(const Geometry& g, double step_hz, char mode);

}  // namespace sdr::band
