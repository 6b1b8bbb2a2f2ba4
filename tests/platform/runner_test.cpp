// The real program runner, driven on the test display: exit statuses, the hand-over of the
// terminal and the one-line message for a program that cannot be started.
#include <gtest/gtest.h>

#include "platform/real_backends.h"
#include "tests/support/test_env.h"

namespace {

struct RealRunner : ::testing::Test {
  TestEnv env;
  std::unique_ptr<platform::ProgramRunner> runner = platform::make_real_runner();
};

TEST_F(RealRunner, ShellLineHandsTheTerminalOverAndGivesItsStatus) {
  struct Case {
    const char* line;
    int status;
  };
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"kill -TERM $$", 128 + 15},             // ended by a signal, as a shell reports it
      {"printf '%s' \"$1\" > arg.txt", 0},     // no arguments beyond the line itself
  };
  for (const Case& c : cases) {
    int before = env.display.suspends;
    EXPECT_EQ(runner->run_shell(c.line), c.status) << c.line;
    EXPECT_EQ(env.display.suspends, before + 1) << c.line;
    EXPECT_EQ(env.display.resumes, env.display.suspends) << c.line;
  }
  EXPECT_EQ(env.read("arg.txt"), "");
}

// The editor line is the shell's to read (quotes, redirections); it runs in the working folder.
TEST_F(RealRunner, ShellLineRunsInTheWorkingFolder) {
  EXPECT_EQ(runner->run_shell("echo editor > \"edited file.txt\""), 0);
  EXPECT_EQ(env.read("edited file.txt"), "editor\n");
}

TEST_F(RealRunner, ProgramThatIsNotThereGetsAMessageAtTheCursor) {
  struct Case {
    std::vector<std::string> argv;
    const char* message;
  };
  const Case cases[] = {
      {{"qvnnosuch", "A"}, "Programma < qvnnosuch > non trovato."},
      {{"../bin/qvnmain"}, "Programma < ../bin/qvnmain > non trovato."},  // names only
      {{"qvngen; rm -rf x"}, "Programma < qvngen; rm -rf x > non trovato."},
  };
  for (const Case& c : cases) {
    env.screen().reset();
    env.screen().move_cursor(10, 12);
    EXPECT_EQ(runner->run(c.argv), -1);
    // A fresh line under the cursor's row, the cursor left on the next one.
    EXPECT_EQ(env.text(1, 13, static_cast<int>(std::string(c.message).size())), c.message);
    EXPECT_EQ(env.screen().cursor_y(), 14);
    EXPECT_EQ(env.screen().cursor_x(), 1);
  }
  EXPECT_EQ(env.display.suspends, 0);  // nothing started: the terminal was never handed over
  EXPECT_EQ(runner->run({}), -1);
}

}  // namespace
