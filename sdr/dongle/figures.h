// The simulated dongle's figures, with their units: a common USB dongle's tuning range, sample
// rates and tuner gain, and the signal model's constants. Powers are dBFS (0 dBFS: a complex
// tone at full scale, |x| = 1); a band-plan level is read at the reference gain.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace dongle {

inline constexpr const char* kDriver = "qvnsim";

// Tuning range of the centre frequency, Hz.
inline constexpr double kMinCentreHz = 24e6, kMaxCentreHz = 1766e6;

// Sample rates, S/s: any whole kHz in one of the ranges; the list is the usual ones.
struct RateRange {
  double lo, hi;
};
inline constexpr std::array<RateRange, 2> kRateRanges = {{{225e3, 300e3}, {900e3, 2.4e6}}};
inline constexpr std::array<double, 8> kUsualRates = {250e3,  1.024e6, 1.536e6, 1.792e6,
                                                      1.92e6, 2.048e6, 2.16e6,  2.4e6};
inline constexpr double kDefaultRate = 2.4e6;

// The gain element "TUNER", dB; automatic gain acts as the reference gain.
inline constexpr const char* kGainName = "TUNER";
inline constexpr double kMinGainDb = 0, kMaxGainDb = 49.6;
inline constexpr double kReferenceGainDb = 40;  // the gain at which the plan's levels hold
inline constexpr double kDefaultGainDb = kReferenceGainDb;

// Noise: white, the same at any gain; an empty 180 kHz channel reads -137 dBFS, 12 dB under
// the floor of "A".
inline constexpr double kNoiseDbfsPerHz = -137 - 52.553;  // 10 log10(180 kHz) = 52.553 dB
// The centre spur: a constant (a tone at 0 Hz).
inline constexpr double kDcSpurDbfs = -40;
// The image: every signal mirrored about the centre, this far down (an I/Q gain imbalance).
inline constexpr double kImageDownDb = 40;

// Modulation: one tone.
inline constexpr double kToneHz = 1000;
inline constexpr double kAmDepth = 0.5;
inline constexpr double kNarrowFmDeviationHz = 2500, kWideFmDeviationHz = 75000;
inline constexpr double kSidebandToneHz = 1000;  // USB above the carrier, LSB below

// Timing.
inline constexpr int kDefaultSettleMs = 10;       // a retune shows from its call + this
inline constexpr int kMaxSettleMs = 10000;
inline constexpr int64_t kOverflowLagNs = 500'000'000;  // a reader this far behind is skipped ahead
inline constexpr size_t kStreamMtu = 16384;       // samples a read waits for at most

// A band plan file's size limit, bytes.
inline constexpr size_t kMaxPlanBytes = size_t{1} << 20;

}  // namespace dongle
