// Measuring a band with a dongle by hopping it across: the figures, with their units, and the
// band a channel is measured in. Frequencies are Hz; a capture's clean part is its middle
// kCleanShare of the sample rate without kCentreGuardHz either side of the centre (the spur);
// powers are linear, 1 for a complex tone at full scale (0 dBFS).
#pragma once
#include <cstdint>

namespace sdr::band {

// Samples a frame of the windowed FFT: bins of 293 Hz at 2.4 MS/s.
inline constexpr int kFftSize = 8192;
// Frames whose power is averaged for a hop, each overlapping the one before by half.
inline constexpr int kFrames = 7;
// Samples a hop's measurement takes: 13.65 ms at 2.4 MS/s.
inline constexpr int kHopSamples = kFftSize / 2 * (kFrames + 1);
// The middle of a capture that is used: the slopes of the dongle's anti-alias filter and any
// alias are outside it (a common dongle at 2.4 MS/s is flat over about 2 MHz: 1.98 MHz kept).
inline constexpr double kCleanShare = 0.825;
// Either side of the centre, left out: the spur of the converter's offset and its low-frequency
// noise. A channel may hold it only in the outer quarters of its band, or anywhere in a band
// kWideShare times as wide as the guard (wide FM), whose power it shaves by at most 1/60.
inline constexpr double kCentreGuardHz = 1500;
inline constexpr double kWideShare = 60;
// A channel narrower than this many bins is measured over this many around its frequency: a
// tone's power is spread over the window's main lobe.
inline constexpr int kMinBandBins = 5;

// The band of a channel on `freq_hz` in a mode (the SDR channel width of the modes table,
// centred on the channel); {0, 0} for a byte that is no mode.
struct Band {
  double lo_hz, hi_hz;
  double width() const { return hi_hz - lo_hz; }
  double mid() const { return (lo_hz + hi_hz) / 2; }
};
Band channel_band(double freq_hz, char mode);
// The band as it is measured with bins of `bin_hz`: at least kMinBandBins bins wide.
Band measured_band(const Band& b, double bin_hz);
// The bin width of a capture at `rate_hz`.
constexpr double bin_hz(double rate_hz) { return rate_hz / kFftSize; }

}  // namespace sdr::band
