// The receiver's 12-character command string: attenuator letter (R inserted, T not), the
// frequency as four MHz digits, ".", three kHz digits, ".", the hundreds-of-Hz digit, then the
// mode letter ("T0145.500.0N"). A frequency is a count of 100 Hz (145.5 MHz = 1455000);
// positions in a string are 1-based.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/modes.h"

namespace cmdstring {

constexpr int kLength = 12;
constexpr int32_t kMinCount = 1000;      // 100 kHz
constexpr int32_t kMaxCount = 20320000;  // 2032 MHz
constexpr int32_t kHzPerCount = 100;
// AM, CW, narrow FM, wide FM, LSB, USB: the letters of the mode table.
constexpr std::string_view kModes = modes::kLetters;
constexpr char kAttenuatorIn = 'R', kAttenuatorOut = 'T';

constexpr bool in_range(int64_t count) { return count >= kMinCount && count <= kMaxCount; }
constexpr bool is_mode(char c) { return kModes.find(c) != std::string_view::npos; }
constexpr bool is_attenuator(char c) { return c == kAttenuatorIn || c == kAttenuatorOut; }

struct CommandString {
  char attenuator = kAttenuatorOut;
  int32_t count = 0;
  char mode = 'L';
};

// What is wrong with the first 12 characters of a string, in the order they are checked:
// the length, then each field from the left, then the frequency range.
enum class Fault {
  none,
  too_short,
  attenuator,
  mhz_digits,
  mhz_dot,
  khz_digits,
  khz_dot,
  hundreds_digit,
  mode,
  below_range,
  above_range,
};
Fault check(std::string_view s);

// The string when it is exactly a well-formed command string in range.
std::optional<CommandString> parse(std::string_view s);

// The digits at positions 2-5, 7-9 and 11 read as one number up to the first non-digit (0
// when there is none): the count of any string that check accepts.
int32_t leading_count(std::string_view s);

// The string for a count of 0 to 99999999 (eight digits); the letters are written as given.
std::string format(char attenuator, int32_t count, char mode);
inline std::string format(const CommandString& c) { return format(c.attenuator, c.count, c.mode); }

}  // namespace cmdstring
