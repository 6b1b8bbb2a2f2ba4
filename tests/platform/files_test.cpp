// The interpreter's in-process commands and the file layer under them, run for real in a
// temporary folder: sort order and line ends, del/copy/rename, the FIND filter, the wide
// listing, type, case-blind names and the old wildcard patterns.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/commands.h"
#include "platform/files.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Every name in the folder, hidden ones too (a temporary file left behind shows here).
std::vector<std::string> names(const TestEnv& env) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(env.dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Commands, SortGivesWholeLinesInByteOrderWithCrLf) {
  // Guards against a locale-aware or case-blind order, a signed-char order that puts bytes
  // above 0x7F first, a lost last line without its end, or LF-only output.
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"byte order, CR LF and LF input, last line without end",
       "b\r\na\nB\n\xe9x\r\nab\nT0145", "B\r\nT0145\r\na\r\nab\r\nb\r\n\xe9x\r\n"},
      {"equal lines and empty lines are kept", "x\n\nx\n", "\r\nx\r\nx\r\n"},
      {"an empty file stays empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    env.write("qvntmp.db", c.in);
    EXPECT_EQ(platform::sort_file("qvntmp.db", "qvntmp.bak"), 0);
    EXPECT_EQ(env.read("qvntmp.bak"), c.out);
    EXPECT_EQ(env.read("qvntmp.db"), c.in);
    EXPECT_EQ(platform::sort_file_in_place("qvntmp.db"), 0);
    EXPECT_EQ(env.read("qvntmp.db"), c.out);
    EXPECT_EQ(names(env), (std::vector<std::string>{"qvntmp.bak", "qvntmp.db"}));
  }
}

TEST(Commands, MissingInputsAreReportedAndCreateNothing) {
  // Guards against a failed command reported as done, or leaving an empty result file.
  TestEnv env;
  EXPECT_EQ(platform::sort_file("none.db", "out.db"), ENOENT);
  EXPECT_EQ(platform::copy_file("none.db", "out.db"), ENOENT);
  EXPECT_EQ(platform::find_lines("none.db", "x", "d$$$.txt"), ENOENT);
  EXPECT_EQ(platform::rename_file("none.db", "out.db"), ENOENT);
  EXPECT_EQ(platform::type_file("none.db"), ENOENT);
  EXPECT_TRUE(names(env).empty());
  EXPECT_EQ(platform::delete_file("none.db"), 0);  // del of a missing file is no error
}

TEST(Commands, DelCopyAndRenameFindNamesThatDifferInCase) {
  // Guards against a case-blind name missing its file, a copy that alters bytes, or a rename
  // that refuses to replace its target.
  TestEnv env;
  const std::string bytes("a\0b\r\n\x1a\xff", 7);
  env.write("QVNTMP.TMP", bytes);
  EXPECT_EQ(platform::copy_file("qvntmp.tmp", "copia.db"), 0);
  EXPECT_EQ(env.read("copia.db"), bytes);
  env.write("XXX.DB", "sorted");
  EXPECT_EQ(platform::rename_file("xxx.db", "copia.db"), 0);
  EXPECT_EQ(env.read("copia.db"), "sorted");
  EXPECT_EQ(platform::delete_file("qvntmp.tmp"), 0);
  EXPECT_EQ(names(env), std::vector<std::string>{"copia.db"});
}

TEST(Commands, FindKeepsTheLinesHoldingTheTextLiterally) {
  // Guards against the search text read as a pattern or reaching a shell, and against a
  // case-blind match (the filter compares exactly).
  const std::string db = "T0145.500.0N Ponte \"R1\"\r\nT0092.700.0W RAI $(radio)\nT0433.000.0N *\n";
  struct Case {
    const char* text;
    std::string out;
  };
  const Case cases[] = {
      {"Ponte", "T0145.500.0N Ponte \"R1\"\r\n"},
      {"ponte", ""},
      {"\"R1\"", "T0145.500.0N Ponte \"R1\"\r\n"},
      {"$(radio)", "T0092.700.0W RAI $(radio)\r\n"},
      {"*", "T0433.000.0N *\r\n"},
      {".0", "T0145.500.0N Ponte \"R1\"\r\nT0092.700.0W RAI $(radio)\r\nT0433.000.0N *\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestEnv env;
    env.write("radio.db", db);
    EXPECT_EQ(platform::find_lines("radio.db", c.text, "d$$$.txt"), 0);
    EXPECT_EQ(env.read("d$$$.txt"), c.out);
  }
}

TEST(Commands, DirListsMatchingNamesFiveToALineDirectoriesInBrackets) {
  // Guards against a case-sensitive pattern, hidden files listed, or names run together.
  TestEnv env;
  for (const char* n : {"a.db", "B.DB", "c.db", "d.db", "e.db", "f.db", "note.txt", ".x.db"})
    env.write(n, "");
  fs::create_directory(env.dir / "old.db");
  const std::vector<std::string> want = {
      "B.DB            a.db            c.db            d.db            e.db",
      "f.db            [old.db]",
  };
  EXPECT_EQ(platform::dir_wide("*.db"), want);
  EXPECT_EQ(platform::dir_wide("*.*").size(), 2u);
  EXPECT_TRUE(platform::dir_wide("*.zip").empty());
}

TEST(Commands, DirLinesStayWithin79Columns) {
  // Guards against a long name pushing a line past the row, which the line end would follow
  // with a blank row.
  TestEnv env;
  for (const char* n : {"a.db", "b.db", "c.db", "d.db", "frequenze_aeroporto.db", "z.db"})
    env.write(n, "");
  const std::vector<std::string> want = {
      "a.db            b.db            c.db            d.db",
      "frequenze_aeroporto.db z.db",
  };
  EXPECT_EQ(platform::dir_wide("*.DB"), want);
}

TEST(Commands, TypeWritesTheFileWithPlainOutput) {
  // Guards against type repainting colours or dropping line ends.
  TestEnv env;
  env.write("qvn.dir", "A.DB\r\nB.DB\r\n");
  env.screen().at(1, 4).attr = 0x1E;
  env.screen().move_cursor(1, 3);
  EXPECT_EQ(platform::type_file("QVN.DIR"), 0);
  EXPECT_EQ(env.text(1, 3, 4), "A.DB");
  EXPECT_EQ(env.text(1, 4, 4), "B.DB");
  EXPECT_EQ(env.attr(1, 4), 0x1E);
  EXPECT_EQ(env.screen().cursor_y(), 5);
}

TEST(Files, OldWildcardsMatchAsTheyDid) {
  // Guards against "*.*" missing names without a dot, or case deciding a match.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "QVNTMP", true},   {"*.*", "radio.db", true},  {"*.db", "RADIO.DB", true},
      {"*.db", "radio.dbx", false}, {"*.db", "db", false},   {"q?n.*", "qvn", true},
      {"q?n.*", "QVN.f1", true}, {"q?n.*", "qn.f1", false},  {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::dos_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Files, RewritesKeepTheSpellingAndTheModeAndLeaveNoTemporaryFile) {
  // Guards against a rewrite creating a second spelling of a file, losing its permissions, or
  // leaving its temporary file behind.
  TestEnv env;
  env.write("QVN.F1", "old");
  ASSERT_EQ(chmod((env.dir / "QVN.F1").c_str(), 0600), 0);
  EXPECT_EQ(platform::write_file_atomic("qvn.f1", "T0145.500.0N"), 0);
  EXPECT_EQ(env.read("QVN.F1"), "T0145.500.0N");
  EXPECT_EQ(fs::status(env.dir / "QVN.F1").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(platform::append_file("qvntmp.tmp", "a\r\n"), 0);
  EXPECT_EQ(platform::append_file("QVNTMP.TMP", "b\r\n"), 0);
  EXPECT_EQ(env.read("qvntmp.tmp"), "a\r\nb\r\n");
  EXPECT_EQ(names(env), (std::vector<std::string>{"QVN.F1", "qvntmp.tmp"}));
}

}  // namespace
