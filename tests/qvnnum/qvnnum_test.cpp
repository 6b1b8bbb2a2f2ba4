#include <gtest/gtest.h>

#include "platform/terminal/keyboard.h"
#include "qvnnum/num.h"
#include "tests/support/test_env.h"

namespace {
struct ScreenCase {
  int row;
  const char* text;
};

void expect_rows(const TestEnv& env, const std::vector<ScreenCase>& rows) {
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    std::string got = env.row(r.row);
    while (!got.empty() && got.back() == ' ') got.pop_back();
    EXPECT_EQ(got, r.text);
  }
}
}  // namespace

// Both sample screens: cells one row higher and one column left of the tuning display, and
// the 11-character sample must wipe the leading digit of the first.
TEST(Qvnnum, TwoSampleScreens) {
  TestEnv env;
  env.keys.keys({platform::key::Enter});
  qvnnum::vis_freq("T1950.101.0A");
  expect_rows(env, {
      {1, "  █       █▀▀█      █▀▀▀      █▀▀█        █       █▀▀█        █       █▀▀█"},
      {2, "  █       █▄▄█      █▄▄▄      █  █        █       █  █        █       █  █"},
      {3, "  █          █         █      █  █        █       █  █        █       █  █"},
      {4, "  ▀          ▀      ▀▀▀▀      ▀▀▀▀    ▀   ▀       ▀▀▀▀        ▀     ▀ ▀▀▀▀"},
      {5, "                 MHz                             KHz                    Hz"},
  });
  qvnnum::vis_freq("T950.202.0A");
  expect_rows(env, {
      {1, "          █▀▀█      █▀▀▀      █▀▀█      ▀▀▀█      █▀▀█      ▀▀▀█      █▀▀█"},
      {4, "             ▀      ▀▀▀▀      ▀▀▀▀    ▀ ▀▀▀▀      ▀▀▀▀      ▀▀▀▀    ▀ ▀▀▀▀"},
  });
}

// The program shows the first sample, then the second after one key, and ends on the next,
// whatever key it is (an arrow key counts once).
TEST(Qvnnum, TwoKeysEndTheProgram) {
  TestEnv env;
  env.keys.keys({platform::key::Up, platform::key::Esc});
  EXPECT_EQ(qvnnum_run(0, nullptr), 0);
  EXPECT_EQ(env.keys.remaining(), 0u);
  EXPECT_EQ(env.text(11, 1, 4), "█▀▀█");
  EXPECT_EQ(env.text(1, 1, 4), "    ");
}
