// The receiver's byte protocol as a radio driven through Hamlib sees it: the 12-character
// command string that tunes, and the one-byte answer to a level request. Frequencies are
// counts of 100 Hz within cmdstring's range (100 kHz .. 2032 MHz).
//
// The level byte for a signal strength in dB relative to S9 (S-units of 6 dB):
//   below S1 (< -48 dB)  "%"        S5 (-24 dB)  "E"        S9 +10 dB  "J"    S9 +50 dB  "N"
//   S1 (-48 dB)          "A"        S6 (-18 dB)  "F"        S9 +20 dB  "K"    S9 +60 dB  "O"
//   S2 (-42 dB)          "B"        S7 (-12 dB)  "G"        S9 +30 dB  "L"    S9 +70 dB  "P"
//   S3 (-36 dB)          "C"        S8  (-6 dB)  "H"        S9 +40 dB  "M"    and above
//   S4 (-30 dB)          "D"        S9   (0 dB)  "I"
// A reading between two rows takes the lower one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace radio {

struct Tuning {
  int32_t count;    // frequency in 100 Hz units
  char mode;        // A AM, C CW, N narrow FM, W wide FM, L LSB, U USB
  bool attenuator;  // "R" in the string: on; "T": off

  bool operator==(const Tuning&) const = default;
  int64_t hz() const { return int64_t{count} * 100; }  // a count is 100 Hz
};

// A command string as the receiver takes it: exactly 12 characters, well formed, in range.
std::optional<Tuning> parse_tuning(std::string_view s);

// The level byte for a strength in dB relative to S9, by the table above.
char level_for_strength(int db);

// "FM stretta" for 'N', ...; "?" for a letter that is no mode.
const char* mode_name(char letter);

}  // namespace radio
