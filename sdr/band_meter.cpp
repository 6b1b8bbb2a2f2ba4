// The band meter: a hop is asked to stop before it starts, so ESC waits at most one hop (the
// settle and kHopSamples samples: about 24 ms at 2.4 MS/s).
#include "sdr/band_meter.h"

#include <algorithm>
#include <cmath>

#include "common/command_string.h"
#include "platform/serial/serial.h"
#include "sdr/levels.h"

namespace sdr::band {

Geometry SdrBandMeter::geometry() const {
  return {device_.rate_hz(), device_.min_centre_hz(), device_.max_centre_hz()};
}

int SdrBandMeter::channels_per_capture(int32_t step, char mode) const {
  const Geometry g = geometry();
  auto& c = per_capture_;
  // Zero channels marks the cache as empty, since the planner's answer is at least 1.
  if (c.channels == 0 || c.step != step || c.mode != mode || c.rate != g.rate_hz)
    c = {step, mode, g.rate_hz, band::channels_per_capture(g, static_cast<double>(step) * cmdstring::kHzPerCount, mode)};
  return c.channels;
}

bool SdrBandMeter::measure(const platform::BandRun& run, std::span<int16_t> levels, const Stop& stop) {
  // Filling first means that a return of false partway leaves the channels not yet reached at
  // kNoReply.
  std::fill(levels.begin(), levels.end(), platform::kNoReply);
  centres_.clear();
  const Geometry g = geometry();
  // The count is cut to the size of `levels`, so the channel indices in the plan stay inside it.
  const Run r{static_cast<double>(run.first) * cmdstring::kHzPerCount, static_cast<double>(run.step) * cmdstring::kHzPerCount,
              std::min<int>(run.count, static_cast<int>(levels.size())), run.mode};
  const HopPlan plan = plan_hops(g, r);
  for (int i : plan.unreachable) levels[i] = '%';
  samples_.resize(HopSpectrum::kSamples);
  for (size_t k = 0; k < plan.hops.size(); ++k) {
    const Hop& hop = plan.hops[k];
    // Later hops were tuned at the end of the round before, so this covers the first alone.
    if (k == 0 && ((stop && stop()) || !device_.tune(hop.centre_hz, run.attenuator))) return false;
    if (!device_.read(samples_)) return false;
    centres_.push_back(hop.centre_hz);
    // Stopping here also drops the samples just read: this hop's channels keep kNoReply.
    if (k + 1 < plan.hops.size() &&
        ((stop && stop()) || !device_.tune(plan.hops[k + 1].centre_hz, run.attenuator)))
      return false;
    spectrum_.compute(samples_, g.rate_hz);
    for (int i : hop.channels) {
      const Band b = measured_band(r.band(i), bin_hz(g.rate_hz));
      // The spectrum works in offsets from the centre, so the band is shifted by it; no power
      // reads as -400 dB, as zero has no logarithm.
      const double p = spectrum_.power({b.lo_hz - hop.centre_hz, b.hi_hz - hop.centre_hz});
      const double dbfs = p > 0 ? 10 * std::log10(p) : -400;
      levels[i] = level_letter(dbfs + device_.calibration_db());
    }
  }
  return true;
}

}  // namespace sdr::band
