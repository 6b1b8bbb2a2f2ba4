// Start-up and dispatch: the selector is exact and case-sensitive, one command per run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// A file name from the file system is UTF-8; a screen that copies its bytes into cells shows
// "citt├á.db". Every command's titles and messages must show it as the picker does.
TEST(QvngenNames, EveryCommandShowsAUtf8NameAsThePickerDoes) {
  const std::string db = "0\r\n" + record("T0145.500.0N", "PONTE") + "\r\n";
  struct Case {
    const char* sel;
    std::string content;  // of città.db; a folder città when empty
    std::vector<uint16_t> keys;
    const char* shows;
  };
  const Case cases[] = {
      {"O", db, {key::Enter}, " Sto ordinando il Data_Base  [ città.db ] "},
      {"O", "testo\r\n", {key::Enter, key::Enter}, "Il file < città.db > NON e` un Data_Base."},
      {"R", db, {key::Enter, key::Esc}, " RICERCA sul Data_Base  [ città.db ] "},
      {"I", db, {key::Enter, key::Enter, key::Esc}, " [ Data_Base città.db ]    < ESC > per TERMINARE "},
      {"A", db, {key::Enter, key::Enter}, "CANCELLO  città.db "},
      {"V", db, {key::Enter, key::Esc}, " città.db "},
      {"VA", "", {key::Enter, key::Enter}, " [ città/*.* ]  NON e` un FILE."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sel) + ": " + c.shows);
    TestEnv env;
    if (c.content.empty())
      std::filesystem::create_directory(env.dir / "città");
    else
      env.write("città.db", c.content);
    ScreenLog log(env);
    for (uint16_t k : c.keys) env.keys.keys({k});
    run_gen(c.sel);
    // Seen at a key, or on the last screen (ORDINA's message waits for none), whose rows
    // are kept without their trailing blanks.
    std::string shows = c.shows;
    while (shows.back() == ' ') shows.pop_back();
    EXPECT_TRUE(log.saw(shows) || env.rows(1, 25).find(shows) != std::string::npos);
    const std::string mojibake = "citt\u251c";  // the UTF-8 bytes of "à" as code page 437
    EXPECT_FALSE(log.saw(mojibake) || env.rows(1, 25).find(mojibake) != std::string::npos);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}
