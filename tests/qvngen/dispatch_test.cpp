// Start-up and dispatch: the selector is exact and case-sensitive, one command per run.
#include <gtest/gtest.h>

#include "tests/qvngen/gen_test_util.h"

using namespace gentest;

// Without a selector the program must refuse to run (status 1) with its usage text.
TEST(QvngenDispatch, NoSelectorGivesTheUsageText) {
  TestEnv env;
  EXPECT_EQ(run_args({"qvngen"}), 1);
  EXPECT_EQ(env.row(3), "        By T.Brugola            USO non ammesso ....                            ");
  EXPECT_EQ(env.keys.remaining(), 0u);
}

// A selector in the wrong case or unknown must only beep (ten high-low pairs) and end,
// without reading a key or touching a file.
TEST(QvngenDispatch, UnknownSelectorsOnlyBeep) {
  for (const char* sel : {"va", "i", "a", "X", "", "AA", "V "}) {
    SCOPED_TRACE(sel);
    TestEnv env;
    env.write("radio.db", "0\r\n");
    env.keys.keys({key::Esc});
    EXPECT_EQ(run_gen(sel), 0);
    EXPECT_EQ(tones(env, 2000), 10);
    EXPECT_EQ(tones(env, 100), 10);
    EXPECT_EQ(env.keys.remaining(), 1u);
    EXPECT_EQ(env.read("radio.db"), "0\r\n");
  }
}

// Every selector must reach its own command: each shows its first screen, and ESC (or a
// key after the report) ends it.
TEST(QvngenDispatch, EachSelectorRunsItsCommand) {
  struct Case {
    const char* sel;
    const char* shows;
  };
  const Case cases[] = {
      {"A", "Seleziona il FILE da CANCELLARE."},
      {"C", "Seleziona il FILE     "},
      {"D", "Directory of *.*"},
      {"E", "NON trovo il file  < QVN.EDT >"},
      {"VA", "Seleziona il FILE da visualizzare"},
      {"I", "Nuovo Data_Base ?"},
      {"M", "ATTENZIONE ......"},
      {"O", "Seleziona il Data_Base    "},
      {"R", "Seleziona il Data_Base    "},
      {"V", "Seleziona il Data_Base da VISUALIZZARE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sel);
    TestEnv env;
    env.write("radio.db", "0\r\n");
    ScreenLog log(env);
    env.keys.keys({key::Esc, key::Esc, key::Esc});
    EXPECT_EQ(run_gen(c.sel), 0);
    EXPECT_TRUE(log.saw(c.shows));
    EXPECT_EQ(env.read("radio.db"), "0\r\n");
  }
}
