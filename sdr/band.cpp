// The band a channel is measured in.
#include "sdr/band.h"

#include <algorithm>

#include "common/modes.h"

namespace sdr::band {

Band channel_band(double freq_hz, char mode) {
  const modes::Mode* m = modes::find(mode);
  if (!m) return {freq_hz, freq_hz};
  return {freq_hz - m->sdr_hz / 2.0, freq_hz + m->sdr_hz / 2.0};
}

Band measured_band(const Band& b, double bin_hz) {
  // At 293 Hz bins a 500 Hz band grows to 5 * 293 = 1465 Hz, spread evenly about its unchanged
  // middle; wider bands keep their width.
  const double half = std::max(b.width(), kMinBandBins * bin_hz) / 2;
  return {b.mid() - half, b.mid() + half};
}

}  // namespace sdr::band
