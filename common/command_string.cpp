// The command string's fields as a table walked by check; see command_string.h.
#include "common/command_string.h"

#include <cstdio>

namespace cmdstring {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

struct Field {
  int from, to;  // 1-based positions, inclusive
  bool (*ok)(char);
  Fault fault;
};
constexpr Field kFields[] = {
    {1, 1, is_attenuator, Fault::attenuator},
    {2, 5, digit, Fault::mhz_digits},
    {6, 6, [](char c) { return c == '.'; }, Fault::mhz_dot},
    {7, 9, digit, Fault::khz_digits},
    {10, 10, [](char c) { return c == '.'; }, Fault::khz_dot},
    {11, 11, digit, Fault::hundreds_digit},
    {12, 12, is_mode, Fault::mode},
};

}  // namespace

// Only a minimum length is asked for, so a longer string passes on its first 12 characters; parse
// asks for exactly 12 before it trusts the result.
Fault check(std::string_view s) {
  if (s.size() < static_cast<size_t>(kLength)) return Fault::too_short;
  // Table order decides which fault is reported: the fields cover positions 1 to 12 from left to
  // right, so the leftmost bad character wins.
  for (const Field& f : kFields)
    for (int p = f.from; p <= f.to; ++p)
      if (!f.ok(s[p - 1])) return f.fault;
  // All eight digits are known to be digits here, so the count is complete and at most 99999999,
  // which fits int32_t.
  const int32_t n = leading_count(s);
  if (n < kMinCount) return Fault::below_range;
  if (n > kMaxCount) return Fault::above_range;
  return Fault::none;
}

std::optional<CommandString> parse(std::string_view s) {
  if (s.size() != static_cast<size_t>(kLength) || check(s) != Fault::none) return std::nullopt;
  return CommandString{s[0], leading_count(s), s[11]};
}

int32_t leading_count(std::string_view s) {
  // Skips the dots at 6 and 10: "T0145.500.0N" reads 01455000, that is 1455000.
  static constexpr int kPositions[] = {2, 3, 4, 5, 7, 8, 9, 11};
  int32_t n = 0;
  for (int p : kPositions) {
    if (static_cast<size_t>(p) > s.size() || !digit(s[p - 1])) break;
    n = n * 10 + (s[p - 1] - '0');
  }
  return n;
}

std::string format(char attenuator, int32_t count, char mode) {
  char buf[32];
  // For 1455000 the parts are 145, 145500 % 1000 = 500 and 0, giving "0145.500.0".
  const long c = count;
  const int n = std::snprintf(buf, sizeof buf, "%c%04ld.%03ld.%01ld%c", attenuator, c / 10000,
                              c / 10 % 1000, c % 10, mode);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace cmdstring
