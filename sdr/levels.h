// The level letter of an SDR channel, from its power in dBFS (0 dBFS: a complex tone at full
// scale), after the operator's calibration is added: below "A" is "%"; "A".."I" are 6 dB apart
// and "I".."P" 10 dB apart, as a rig's S-meter reads S1..S9 and S9+10..S9+70 dB. A reading
// between two rows takes the lower one. The simulated dongle makes each band-plan emitter's
// channel power the middle of its letter's step, and its own noise floor reads "%".
#pragma once
#include <array>

namespace sdr {

inline constexpr int kLetters = 16;  // "A".."P"
// The lower edge of each letter, dBFS.
inline constexpr std::array<double, kLetters> kLetterFloorDbfs = {
    -125, -119, -113, -107, -101, -95, -89, -83, -77,  // A..I, 6 dB apart
    -67,  -57,  -47,  -37,  -27,  -17, -7,             // J..P, 10 dB apart
};

// '%' below "A", else 'A'..'P'.
constexpr char level_letter(double dbfs) {
  char letter = '%';
  for (int i = 0; i < kLetters; ++i)
    if (dbfs >= kLetterFloorDbfs[i]) letter = static_cast<char>('A' + i);
  return letter;
}

// The power the simulated dongle gives a level 0 ("A") .. 15 ("P"): the middle of its step
// (the top step, open above, is taken as wide as the one below it).
constexpr double emitter_dbfs(int level) {
  const double lo = kLetterFloorDbfs[level];
  const double hi = level + 1 < kLetters ? kLetterFloorDbfs[level + 1] : lo + 10;
  return (lo + hi) / 2;
}

}  // namespace sdr
