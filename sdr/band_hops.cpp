// Hop planning. A channel is held by a capture when its measured band lies within the clean
// half-width of the centre and the centre guard stays out of the middle half of the band, or
// the band is wide (the guard's bins are left out of its power, which loses only the band's
// skirts, or a sixtieth of a wide one).
#include "sdr/band_hops.h"

#include <algorithm>
#include <cmath>

namespace sdr::band {

namespace {

// Candidate centres tried for a hop, spread over the search span.
constexpr int kCandidates = 64;

Band measured(const Geometry& g, const Run& run, int i) {
  return measured_band(run.band(i), bin_hz(g.rate_hz));
}

}  // namespace

bool holds(const Geometry& g, double centre_hz, const Band& b) {
  const double e = g.half_clean_hz();
  if (b.lo_hz < centre_hz - e || b.hi_hz > centre_hz + e) return false;
  return b.width() >= kWideShare * 2 * kCentreGuardHz ||
         std::abs(b.mid() - centre_hz) >= b.width() / 4 + kCentreGuardHz;
}

HopPlan plan_hops(const Geometry& g, const Run& run) {
  HopPlan plan;
  std::vector<bool> done(static_cast<size_t>(std::max(run.count, 0)), false);
  const double e = g.half_clean_hz();
  // The unmeasured channels from `i0` on that a capture on `fc` holds, and how far from i0
  // they run without a gap (measured ones no gap): a gap left would cost a hop of its own.
  struct Held {
    int count = 0, run = 0;
    bool operator>(const Held& o) const { return run != o.run ? run > o.run : count > o.count; }
  };
  auto held = [&](int i0, double fc, std::vector<int>* out) {
    Held h;
    bool gap = false;
    for (int i = i0; i < run.count; ++i) {
      const Band b = measured(g, run, i);
      if (b.lo_hz > fc + e) break;
      const bool in = !done[i] && holds(g, fc, b);
      gap = gap || !(in || done[i]);
      if (!gap) ++h.run;
      if (!in) continue;
      ++h.count;
      if (out) out->push_back(i);
    }
    return h;
  };
  for (int i0 = 0; i0 < run.count; ++i0) {
    if (done[i0]) continue;
    const Band b0 = measured(g, run, i0);
    // The highest centre that holds the channel, and a search below it over one step (where
    // the centre can fall between two channels) or the half band and guards it must clear.
    const double top = std::min(b0.lo_hz + e, g.max_centre_hz);
    const double span = std::min(2 * e - b0.width(),
                                 std::max(std::abs(run.step_hz), b0.width() / 2 + 2 * kCentreGuardHz) +
                                     bin_hz(g.rate_hz));
    double best_fc = 0;
    Held best;
    for (int c = 0; c <= kCandidates; ++c) {
      const double fc = top - span * c / kCandidates;
      if (fc < g.min_centre_hz || !holds(g, fc, b0)) continue;
      const Held h = held(i0, fc, nullptr);
      if (h > best) best = h, best_fc = fc;
    }
    if (best.count == 0) {
      plan.unreachable.push_back(i0);
      done[i0] = true;
      continue;
    }
    Hop hop{best_fc, {}};
    held(i0, best_fc, &hop.channels);
    for (int i : hop.channels) done[i] = true;
    plan.hops.push_back(std::move(hop));
  }
  return plan;
}

int channels_per_capture(const Geometry& g, double step_hz, char mode) {
  if (step_hz <= 0) return 1;
  // A run in the middle of the tuner's range, longer than a capture: its first hop.
  const Run run{(g.min_centre_hz + g.max_centre_hz) / 2, step_hz,
                static_cast<int>(2 * g.half_clean_hz() / step_hz) + 2, mode};
  const HopPlan p = plan_hops(g, run);
  if (p.hops.empty()) return 1;
  // Up to the first channel it leaves to another hop.
  const std::vector<int>& first = p.hops.front().channels;
  int n = 0;
  while (n < static_cast<int>(first.size()) && first[n] == n) ++n;
  return std::max(n, 1);
}

}  // namespace sdr::band
