// The command string: the checks field by field, the range at both ends, the count and the
// formatting that the programs and the simulated receiver share.
#include "common/command_string.h"

#include <gtest/gtest.h>

namespace {

using cmdstring::Fault;

// Guards against a malformed or out-of-range string being taken as a frequency, or a good one
// refused, and against a fault reported for the wrong field.
TEST(CommandString, ChecksEveryFieldAndTheRange) {
  const struct {
    const char* s;
    Fault fault;
  } rows[] = {
      {"T0145.500.0N", Fault::none},
      {"R2032.000.0U  commento", Fault::none},  // check looks at the first 12 only
      {"T0000.100.0A", Fault::none},            // 100 kHz, the lowest
      {"T2032.000.0C", Fault::none},            // 2032 MHz, the highest
      {"T0145.500.0", Fault::too_short},
      {"", Fault::too_short},
      {"X0145.500.0N", Fault::attenuator},
      {"t0145.500.0N", Fault::attenuator},
      {"T01a5.500.0N", Fault::mhz_digits},
      {"T0145,500.0N", Fault::mhz_dot},
      {"T0145.5 0.0N", Fault::khz_digits},
      {"T0145.500:0N", Fault::khz_dot},
      {"T0145.500.xN", Fault::hundreds_digit},
      {"T0145.500.0n", Fault::mode},
      {"T0145.500.0F", Fault::mode},
      {"T0000.099.9A", Fault::below_range},
      {"T0000.000.0A", Fault::below_range},
      {"T2032.000.1A", Fault::above_range},
      {"T9999.999.9A", Fault::above_range},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.s);
    EXPECT_EQ(cmdstring::check(r.s), r.fault);
    EXPECT_EQ(cmdstring::parse(r.s).has_value(),
              r.fault == Fault::none && std::string_view(r.s).size() == 12);
  }
  // A NUL where the mode letter goes is no mode.
  EXPECT_EQ(cmdstring::check(std::string_view("T0145.500.0\0", 12)), Fault::mode);
}

// Guards against parse giving back other letters or another count than the string holds.
TEST(CommandString, ParseGivesTheFields) {
  const auto c = cmdstring::parse("R1950.101.3W");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->attenuator, 'R');
  EXPECT_EQ(c->count, 19501013);
  EXPECT_EQ(c->mode, 'W');
}

// Guards against the count taking the dots or the letters as digits.
TEST(CommandString, LeadingCount) {
  EXPECT_EQ(cmdstring::leading_count("T1950.101.0A"), 19501010);
  EXPECT_EQ(cmdstring::leading_count("R0000.100.0N  x"), 1000);
  EXPECT_EQ(cmdstring::leading_count("T2032.000.0L"), 20320000);
  EXPECT_EQ(cmdstring::leading_count("T01x5.500.0N"), 1);  // stops at the first non-digit
  EXPECT_EQ(cmdstring::leading_count("Tabc"), 0);
  EXPECT_EQ(cmdstring::leading_count(""), 0);
}

// Guards against lost leading zeros, digits in the wrong field, and a string that reads back
// as another frequency.
TEST(CommandString, FormatAndReadBack) {
  const struct {
    char att;
    int32_t count;
    char mode;
    const char* s;
  } rows[] = {
      {'T', 1455000, 'N', "T0145.500.0N"},
      {'R', 1000, 'A', "R0000.100.0A"},
      {'T', 20320000, 'U', "T2032.000.0U"},
      {'T', 10103, 'L', "T0001.010.3L"},
      {'T', 0, 'N', "T0000.000.0N"},  // a plot column never reached
      {'T', 99999999, 'C', "T9999.999.9C"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.s);
    EXPECT_EQ(cmdstring::format(r.att, r.count, r.mode), r.s);
    EXPECT_EQ(cmdstring::format({r.att, r.count, r.mode}), r.s);
    EXPECT_EQ(cmdstring::leading_count(r.s), r.count);
  }
}

// Guards against the range or the letter sets drifting from what the receiver takes.
TEST(CommandString, RangeAndLetters) {
  EXPECT_FALSE(cmdstring::in_range(999));
  EXPECT_TRUE(cmdstring::in_range(1000));
  EXPECT_TRUE(cmdstring::in_range(20320000));
  EXPECT_FALSE(cmdstring::in_range(20320001));
  for (char c : std::string_view("ACNWLU")) EXPECT_TRUE(cmdstring::is_mode(c)) << c;
  for (char c : std::string_view("acnwluXR T")) EXPECT_FALSE(cmdstring::is_mode(c)) << c;
  EXPECT_FALSE(cmdstring::is_mode('\0'));
  EXPECT_TRUE(cmdstring::is_attenuator('R'));
  EXPECT_TRUE(cmdstring::is_attenuator('T'));
  EXPECT_FALSE(cmdstring::is_attenuator('S'));
}

}  // namespace
