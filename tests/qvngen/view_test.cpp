// ORDINA, RICERCA, "V" and "VA" as the operator runs them: pick, header check, then the
// sort in place, the search shown in the viewer, or the file paged.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/qvngen/gen_test_util.h"

using namespace gentest;

namespace {

const std::string kPonte = record("T0145.500.0N", "PONTE");
const std::string kAereo = record("R1234.567.8W", "AEREO");
const std::string kDb = "0\r\n" + kPonte + "\r\n" + kAereo + "\r\n";

// Row y (1-based) of a screen kept by ScreenLog, trailing blanks removed.
std::string row_of(const std::string& screen, int y) {
  std::istringstream in(screen);
  std::string line;
  for (int i = 1; i <= y && std::getline(in, line); ++i) {
  }
  return line;
}

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The text rows 2-21 of a viewer screen without the frame's sides (one UTF-8 character,
// three bytes, each), blank rows left out.
std::vector<std::string> viewer_lines(const std::string& screen) {
  const std::string side = "│";
  std::vector<std::string> out;
  for (int y = 2; y <= 21; ++y) {
    std::string r = row_of(screen, y);
    if (r.compare(0, side.size(), side) == 0) r.erase(0, side.size());
    if (r.size() >= side.size() && r.compare(r.size() - side.size(), side.size(), side) == 0)
      r.resize(r.size() - side.size());
    r = trim(r);
    if (!r.empty()) out.push_back(r);
  }
  return out;
}


size_t files_in(const TestEnv& env) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(env.dir), {}));
}

// The names in the test's folder, sorted.
std::vector<std::string> names_in(const TestEnv& env) {
  std::vector<std::string> v;
  for (const auto& e : std::filesystem::directory_iterator(env.dir)) v.push_back(e.path().filename());
  std::sort(v.begin(), v.end());
  return v;
}

// A file this process holds open in the test's folder that has no name there (as RICERCA's
// result while it is shown): its content and permission bits, read through /proc.
struct Nameless {
  int count = 0;
  std::string content;
  mode_t mode = 0;
};
Nameless nameless_files(const TestEnv& env) {
  namespace fs = std::filesystem;
  const std::string dir = fs::canonical(env.dir).string() + "/";
  Nameless n;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string t = fs::read_symlink(e.path(), ec).string();
    if (ec || t.compare(0, dir.size(), dir) != 0 || !t.ends_with(" (deleted)")) continue;
    struct stat st;
    if (::stat(e.path().c_str(), &st) != 0) continue;
    ++n.count;
    n.mode = st.st_mode & 07777;
    std::ifstream in(e.path(), std::ios::binary);
    n.content.assign(std::istreambuf_iterator<char>(in), {});
  }
  return n;
}

}  // namespace

// ORDINA must leave the header first and the records in ascending order of whole lines.
TEST(QvngenOrdina, SortsTheDatabaseInPlace) {
  struct Case {
    const char* what;
    const char* name;
    std::vector<std::string> in, out;
  };
  const std::string f430 = record("T0430.000.0N", "");
  const std::string f145 = record("T0145.000.0N", "");
  const std::string r900 = record("R0900.000.0A", "X");
  const Case cases[] = {
      {"430 MHz then 145 MHz", "radio.db", {"0", f430, f145}, {"0", f145, f430}},
      {"R records before T records", "radio.db", {"0", f145, r900, f430}, {"0", r900, f145, f430}},
      {"a database named xxx.db", "xxx.db", {"0", f430, f145}, {"0", f145, f430}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    std::string in, out;
    for (const auto& l : c.in) in += l + "\r\n";
    for (const auto& l : c.out) out += l + "\r\n";
    env.write(c.name, in);
    env.keys.keys({key::Enter});
    EXPECT_EQ(run_gen("O"), 0);
    EXPECT_EQ(env.read(c.name), out);
    EXPECT_NE(env.row(25).find(std::string(" Sto ordinando il Data_Base  [ ") + c.name + " ] "),
              std::string::npos);
    EXPECT_EQ(files_in(env), 1u);
  }
}

// Sorting one database must not overwrite another file that happens to be named xxx.db.
TEST(QvngenOrdina, LeavesAnotherXxxDbAlone) {
  TestEnv env;
  env.write("a.db", "0\r\nT2\r\nT1\r\n");
  env.write("xxx.db", "0\r\nR9\r\n");
  env.keys.keys({key::Enter});  // a.db comes first in the picker
  run_gen("O");
  EXPECT_EQ(env.read("a.db"), "0\r\nT1\r\nT2\r\n");
  EXPECT_EQ(env.read("xxx.db"), "0\r\nR9\r\n");
}

// A file without the header must be refused by every database command, with its report,
// and stay as it was.
TEST(QvngenHeader, CommandsRefuseAFileWithoutTheHeader) {
  for (const char* sel : {"O", "R", "V"}) {
    for (const std::string content : {"T0145.500.0N  X\r\n", "0 \r\nT1\r\n", ""}) {
      SCOPED_TRACE(std::string(sel) + " on \"" + content + "\"");
      TestEnv env;
      ScreenLog log(env);
      env.write("qvntmp.db", content);
      env.keys.keys({key::Enter, key::Enter});
      run_gen(sel);
      EXPECT_TRUE(log.saw("Il file < qvntmp.db > NON e` un Data_Base.  ENTER per proseguire"));
      EXPECT_EQ(env.read("qvntmp.db"), content);
      EXPECT_EQ(env.keys.remaining(), 0u);
      EXPECT_EQ(files_in(env), 1u);
    }
  }
}

// A sort that cannot be written (here: the file size limit) is reported after the device
// error prompt, and the database stays exactly as it was, with nothing left beside it.
TEST(QvngenOrdina, FailureIsReportedAndTheDatabaseKept) {
  TestEnv env;
  ScreenLog log(env);
  std::string db = "0\r\n";
  for (int i = 999; i >= 100; --i) db += record("T0" + std::to_string(i) + ".000.0N", "") + "\r\n";
  env.write("radio.db", db);
  // Right, Right: "Ignore error"; then the key for the report.
  env.keys.keys({key::Enter, key::Right, key::Right, key::Enter, key::Enter});
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  run_gen("O");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(log.saw("Write fault:"));
  EXPECT_TRUE(log.saw("ORDINA FALLITO: [ radio.db ] invariato.  ENTER per terminare."));
  EXPECT_EQ(env.read("radio.db"), db);
  EXPECT_EQ(files_in(env), 1u);
  EXPECT_EQ(env.keys.remaining(), 0u);
}

// RICERCA shows, in the viewer titled with the text, the lines holding the text; the result
// is a private file (0600) that has no name in the folder while it is shown, so nothing is
// left of it however the program ends; the prompt comes back.
TEST(QvngenRicerca, ShowsMatchingLinesFromANamelessPrivateResult) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"zero: the header and every record with a zero", "0", {"0", kPonte}},
      {"a comment word", "AEREO", {kAereo}},
      {"part of the command string", "0145.", {kPonte}},
      {"a text found nowhere: an empty viewer", "NESSUNO", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    env.write("radio.db", kDb);
    Nameless result_while_shown;
    std::vector<std::string> names_while_shown;
    std::string viewer;
    platform::set_key_pump([&] {
      std::string s = env.rows(1, 25);
      if (s.find("<PageUp> & <PageDown>, <Esc> to exit") != std::string::npos && viewer.empty()) {
        viewer = s;
        result_while_shown = nameless_files(env);
        names_while_shown = names_in(env);
      }
    });
    env.keys.keys({key::Enter}).type(c.text).keys({key::Enter, key::Esc, key::Esc});
    run_gen("R");
    platform::set_key_pump(nullptr);
    ASSERT_FALSE(viewer.empty());
    EXPECT_NE(row_of(viewer, 1).find(std::string(" ") + c.text + " "), std::string::npos) << row_of(viewer, 1);
    std::vector<std::string> want;
    std::string file;
    for (const auto& l : c.shown) {
      want.push_back(trim(l));
      file += l + "\r\n";
    }
    EXPECT_EQ(viewer_lines(viewer), want);
    EXPECT_EQ(result_while_shown.count, 1);
    EXPECT_EQ(result_while_shown.content, file);
    EXPECT_EQ(result_while_shown.mode, 0600u);
    EXPECT_EQ(names_while_shown, std::vector<std::string>{"radio.db"});
    EXPECT_EQ(nameless_files(env).count, 0) << "closed after the viewer";
    EXPECT_FALSE(env.exists("d$$$.txt"));
    EXPECT_EQ(env.read("radio.db"), kDb);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

// Closing the viewer brings the prompt back, empty, for another search.
TEST(QvngenRicerca, SearchesAgainUntilEsc) {
  TestEnv env;
  env.write("radio.db", kDb);
  ScreenLog log(env);
  env.keys.keys({key::Enter}).type("PONTE").keys({key::Enter, key::Esc});
  env.keys.type("AEREO").keys({key::Enter, key::Esc, key::Esc});
  run_gen("R");
  EXPECT_TRUE(log.saw("RICERCA sul Data_Base  [ radio.db ]"));
  EXPECT_TRUE(log.saw("Inserisci la stringa da ricercare.  Per terminare  < ESC >"));
  EXPECT_TRUE(log.saw("─ PONTE ─"));
  EXPECT_TRUE(log.saw("─ AEREO ─"));
  EXPECT_EQ(env.keys.remaining(), 0u);
}

// A search of a very large database is seconds of reading: without a sign of progress it
// looks hung, and ESC must stop it. Every block read here takes 200 ms of the test clock.
TEST(QvngenRicerca, ALargeDatabaseShowsHowFarItHasReadAndEscStopsIt) {
  TestEnv env;
  std::string db = "0\r\n";
  while (db.size() < (12u << 20)) db += kPonte + "\r\n";  // twelve read blocks
  env.write("grande.db", db);
  // ESC comes with the eighth block read; then the report's key and the prompt's ESC.
  int reads = 0;
  env.files.before = [&](platform::FileOp op, const std::string& name) {
    if (op != platform::FileOp::Read || name.find("grande.db") == std::string::npos) return;
    env.clock.pause_ms(200);
    if (++reads == 8) {
      const uint64_t now = env.clock.now_ms();
      env.keys.key_at(now, key::Esc).key_at(now + 5000, key::Enter).key_at(now + 5010, key::Esc);
    }
  };
  std::vector<int> percents;  // as shown in the waiting window, at each look
  bool stopped = false, viewer = false;
  platform::set_key_pump([&] {
    const std::string row = env.row(14);
    if (size_t at = row.find(" Letto "); at != std::string::npos && row.find("ESC per interrompere") != std::string::npos) {
      const int p = std::stoi(row.substr(at + 7, 3));
      if (percents.empty() || percents.back() != p) percents.push_back(p);
    }
    stopped = stopped || env.row(25).find(" RICERCA interrotta.  ENTER per continuare.") != std::string::npos;
    viewer = viewer || env.rows(1, 25).find("<PageUp> & <PageDown>, <Esc> to exit") != std::string::npos;
  });
  env.keys.keys({key::Enter}).type("PONTE").keys({key::Enter});
  run_gen("R");
  platform::set_key_pump(nullptr);
  env.files.before = nullptr;
  ASSERT_GE(percents.size(), 2u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_GT(percents.back(), 0);
  EXPECT_LT(percents.back(), 100);  // stopped before the end
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(viewer);  // no result shown
  EXPECT_EQ(nameless_files(env).count, 0);
  EXPECT_EQ(env.keys.remaining(), 0u);
}

// Texts that a shell would take as commands are only searched for: nothing runs, no file
// appears or goes, and a line holding the text is found.
TEST(QvngenRicerca, HostileTextsAreSearchedLiterally) {
  for (const std::string text : {"\"; rm -rf x; \"", "$(touch pwned)", "`touch pwned`",
                                 "a | touch pwned", "> x", "' ; touch pwned '"}) {
    SCOPED_TRACE(text);
    TestEnv env;
    const std::string hit = record("T0145.500.0N", "nota " + text);
    const std::string db = "0\r\n" + kPonte + "\r\n" + hit + "\r\n";
    env.write("radio.db", db);
    env.write("x", "resta");
    std::string result;
    platform::set_key_pump([&] {
      if (result.empty()) result = nameless_files(env).content;
    });
    env.keys.keys({key::Enter}).type(text).keys({key::Enter, key::Esc, key::Esc});
    run_gen("R");
    platform::set_key_pump(nullptr);
    EXPECT_EQ(result, hit + "\r\n");
    EXPECT_TRUE(env.runner.lines.empty());
    EXPECT_EQ(env.read("x"), "resta");
    EXPECT_FALSE(env.exists("pwned"));
    EXPECT_EQ(env.read("radio.db"), db);
  }
}

// Guards against RICERCA writing through whatever is called "d$$$.txt" in the folder: a link
// planted there to a file elsewhere (any system file, when run as root) was truncated and
// overwritten, a FIFO hung the program, and the operator's own file of that name was deleted.
TEST(QvngenRicerca, WhatIsCalledLikeTheResultIsLeftAlone) {
  namespace fs = std::filesystem;
  enum Kind { Link, Fifo, File };
  for (Kind kind : {Link, Fifo, File}) {
    SCOPED_TRACE(kind);
    TestEnv env;
    env.write("radio.db", kDb);
    fs::create_directory(env.dir / "altrove");
    env.write("altrove/segreto.txt", "non toccare\r\n");
    if (kind == Link) fs::create_symlink("altrove/segreto.txt", env.dir / "d$$$.txt");
    if (kind == Fifo) { ASSERT_EQ(::mkfifo((env.dir / "d$$$.txt").c_str(), 0600), 0); }
    if (kind == File) env.write("d$$$.txt", "mio\r\n");
    std::string viewer;
    platform::set_key_pump([&] {
      std::string s = env.rows(1, 25);
      if (viewer.empty() && s.find("<PageUp> & <PageDown>, <Esc> to exit") != std::string::npos) viewer = s;
    });
    env.keys.keys({key::Enter}).type("PONTE").keys({key::Enter, key::Esc, key::Esc});
    run_gen("R");
    platform::set_key_pump(nullptr);
    EXPECT_EQ(viewer_lines(viewer), std::vector<std::string>{trim(kPonte)});
    EXPECT_EQ(env.read("altrove/segreto.txt"), "non toccare\r\n");
    const auto st = fs::symlink_status(env.dir / "d$$$.txt");
    if (kind == Link) { EXPECT_EQ(fs::read_symlink(env.dir / "d$$$.txt"), "altrove/segreto.txt"); }
    if (kind == Fifo) { EXPECT_EQ(st.type(), fs::file_type::fifo); }
    if (kind == File) { EXPECT_EQ(env.read("d$$$.txt"), "mio\r\n"); }
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

// Guards against the result keeping a name where the file system cannot make a nameless file:
// the hidden name is taken with O_EXCL and removed before the viewer shows anything.
TEST(QvngenRicerca, WithoutNamelessFilesTheHiddenNameGoesAtOnce) {
  TestEnv env;
  env.write("radio.db", kDb);
  env.files.fail(platform::FileOp::Create, EOPNOTSUPP);  // the nameless open only
  int creates = 0;
  std::vector<std::string> unlinked;
  env.files.before = [&](platform::FileOp op, const std::string& path) {
    if (op == platform::FileOp::Create && ++creates == 2) env.files.clear();
    if (op == platform::FileOp::Unlink) unlinked.push_back(path);
  };
  Nameless shown;
  std::vector<std::string> names_while_shown;
  platform::set_key_pump([&] {
    if (shown.count == 0 && env.rows(1, 25).find("<Esc> to exit") != std::string::npos) {
      shown = nameless_files(env);
      names_while_shown = names_in(env);
    }
  });
  env.keys.keys({key::Enter}).type("AEREO").keys({key::Enter, key::Esc, key::Esc});
  run_gen("R");
  platform::set_key_pump(nullptr);
  env.files.before = nullptr;
  EXPECT_EQ(shown.count, 1);
  EXPECT_EQ(shown.content, kAereo + "\r\n");
  EXPECT_EQ(shown.mode, 0600u);
  EXPECT_EQ(names_while_shown, std::vector<std::string>{"radio.db"});
  ASSERT_EQ(unlinked.size(), 1u);
  EXPECT_EQ(unlinked[0].find(".d$$$.txt.tmp-"), 0u) << unlinked[0];
}

// "V" pages a database and refuses a file without the header; "VA" shows any file.
TEST(QvngenVisualizza, ViewerShowsThePickedFile) {
  struct Case {
    const char* sel;
    const char* name;
    std::string content;
    bool shown;
  };
  const Case cases[] = {
      {"V", "radio.db", kDb, true},
      {"VA", "note.txt", "prima riga\r\nseconda riga\r\n", true},
      {"VA", "città.txt", "prima riga\r\n", true},  // the title as the picker shows the name
      {"VA", "qvntmp.db", kPonte + "\r\n", true},
      {"V", "qvntmp.db", kPonte + "\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sel) + " " + c.name);
    TestEnv env;
    env.write(c.name, c.content);
    ScreenLog log(env);
    env.keys.keys({key::Enter, key::Esc});
    run_gen(c.sel);
    std::string viewer = log.screen_with("<PageUp> & <PageDown>, <Esc> to exit");
    EXPECT_EQ(!viewer.empty(), c.shown);
    if (c.shown) {
      EXPECT_NE(row_of(viewer, 1).find(std::string(" ") + c.name + " "), std::string::npos);
      std::istringstream in(c.content);
      std::string first;
      std::getline(in, first);
      first.pop_back();  // CR
      EXPECT_EQ(viewer_lines(viewer).at(0), trim(first));
    } else {
      EXPECT_TRUE(log.saw("NON e` un Data_Base"));
    }
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}
