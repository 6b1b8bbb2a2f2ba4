// The interpreter's in-process commands and the file layer under them, run for real in a
// temporary folder: sort order and line ends, del/copy/rename, the FIND filter, the wide
// listing, type, case-blind names and the old wildcard patterns; the writer rule, the safe
// readers, streams, temporary files on signals and after crashes, and the test file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/commands.h"
#include "platform/files/files.h"
#include "platform/files/test_files.h"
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

TEST(Commands, DirShowsControlCharactersOfNamesAsQuestionMarks) {
  // Guards against a name acting on the terminal: "secret\rponti.db" listed as "ponti.db".
  TestEnv env;
  env.write("secret\rponti.db", "");
  env.write("bell\a\b.db", "");
  const std::vector<std::string> want = {"bell??.db       secret?ponti.db"};
  EXPECT_EQ(platform::dir_wide("*.db"), want);
}

// ---- the writer rule ----

struct Special {
  const char* what;
  std::function<void(const fs::path&)> make;
};
// A FIFO, a socket and a folder under a name; the device case is a link to one (see below).
std::vector<Special> specials() {
  return {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"socket",
       [](const fs::path& p) {
         int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
         ::close(s);
       }},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
}

TEST(WriterRule, TheFileBehindALinkIsReplacedAndTheLinkStays) {
  // Guards against a rewrite turning a link into a plain copy (later writes would go to the
  // copy, the real file would stay old).
  TestEnv env;
  fs::create_directory(env.dir / "real");
  env.write("real/radio.db", "old");
  fs::create_symlink("real/radio.db", env.dir / "link.db");
  fs::create_symlink("link.db", env.dir / "link2.db");
  EXPECT_EQ(platform::write_file_atomic("link2.db", "new"), 0);
  EXPECT_TRUE(fs::is_symlink(env.dir / "link.db"));
  EXPECT_TRUE(fs::is_symlink(env.dir / "link2.db"));
  EXPECT_EQ(env.read("real/radio.db"), "new");
  EXPECT_EQ(names(env), (std::vector<std::string>{"link.db", "link2.db", "real"}));
  // A link to a file yet to be made makes that file.
  fs::create_symlink("real/nuovo.db", env.dir / "dangling.db");
  EXPECT_EQ(platform::write_file_atomic("dangling.db", "x"), 0);
  EXPECT_EQ(env.read("real/nuovo.db"), "x");
  EXPECT_TRUE(fs::is_symlink(env.dir / "dangling.db"));
}

TEST(WriterRule, ModeOwnerAndGroupAreKept) {
  // Guards against a rewrite handing the file to whoever ran the program, or opening it up.
  TestEnv env;
  env.write("radio.db", "old");
  ASSERT_EQ(::chmod((env.dir / "radio.db").c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((env.dir / "radio.db").c_str(), 4321, 8765), 0);
  }
  EXPECT_EQ(platform::write_file_atomic("radio.db", "new"), 0);
  struct stat st;
  ASSERT_EQ(::stat((env.dir / "radio.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
  }
  EXPECT_EQ(env.read("radio.db"), "new");
}

TEST(WriterRule, RefusalsLeaveTheTargetAsItWas) {
  // Guards against a write-protected file rewritten (root included: no write bit for anyone
  // is a protection), a special file replaced by a plain one, or hard links split.
  TestEnv env;
  env.write("ro.db", "old");
  ASSERT_EQ(::chmod((env.dir / "ro.db").c_str(), 0444), 0);
  EXPECT_EQ(platform::write_file_atomic("ro.db", "new"), EACCES);
  EXPECT_EQ(platform::check_rewrite("ro.db"), EACCES);
  EXPECT_EQ(platform::append_file("ro.db", "new"), EACCES);
  EXPECT_EQ(env.read("ro.db"), "old");

  env.write("a.db", "old");
  fs::create_hard_link(env.dir / "a.db", env.dir / "b.db");
  EXPECT_EQ(platform::write_file_atomic("a.db", "new"), platform::kHardLinked);
  EXPECT_EQ(env.read("b.db"), "old");
  EXPECT_EQ(fs::hard_link_count(env.dir / "a.db"), 2u);

  for (const Special& s : specials()) {
    SCOPED_TRACE(s.what);
    fs::path p = env.dir / "special.db";
    fs::remove_all(p);
    s.make(p);
    auto type = fs::symlink_status(p).type();
    EXPECT_NE(platform::write_file_atomic("special.db", "new"), 0);
    EXPECT_EQ(platform::check_rewrite("special.db"), platform::kNotRegular);
    EXPECT_EQ(fs::symlink_status(p).type(), type);
  }
  // A device reached through a link: the link is followed and the device refused (the test
  // file system shows a plain file as the device).
  env.write("device", "");
  env.files.fake_device("device");
  fs::create_symlink("device", env.dir / "dev.db");
  EXPECT_EQ(platform::check_rewrite("dev.db"), platform::kNotRegular);
  EXPECT_TRUE(fs::is_symlink(env.dir / "dev.db"));
  for (const auto& n : names(env)) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

// ---- readers ----

TEST(Readers, SpecialFilesAreRefusedAtOnceAndBigFilesBeforeLoading) {
  // Guards against a reader blocking on a FIFO, reading a device without end, or loading a
  // file larger than it can hold.
  TestEnv env;
  for (const Special& s : specials()) {
    SCOPED_TRACE(s.what);
    fs::path p = env.dir / "x.db";
    fs::remove_all(p);
    s.make(p);
    std::string out;
    int want = s.what == std::string("folder") ? EISDIR : platform::kNotRegular;
    EXPECT_EQ(platform::read_file("x.db", out), want);
    EXPECT_EQ(platform::read_head("x.db", 10, out), want);
    int err = 0;
    EXPECT_EQ(platform::open_input_stream("x.db", err), nullptr);
    EXPECT_EQ(err, want);
  }
  std::string out;
  env.write("zero", "");
  env.files.fake_device("zero");
  EXPECT_EQ(platform::read_file("zero", out), platform::kNotRegular);
  env.write("big.db", "0123456789");
  EXPECT_EQ(platform::read_file("big.db", out, 9), platform::kTooBig);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(platform::read_file("big.db", out, 10), 0);
  env.files.fake_size("big.db", off_t{1} << 40);
  EXPECT_EQ(platform::read_file("big.db", out), platform::kTooBig);
  EXPECT_EQ(platform::errno_text(platform::kTooBig), "file troppo grande");
  EXPECT_EQ(platform::errno_text(platform::kNotRegular), "non e` un file normale");
}

TEST(Readers, StreamsReadThroughTheFileSystem) {
  // Guards against a stdio reader that bypasses the file system (its faults would not show).
  TestEnv env;
  env.write("qvn.CFG", "abc");
  int err = 0;
  std::FILE* f = platform::open_input_stream("QVN.cfg", err);
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
  EXPECT_STREQ(buf, "abc");
  std::fclose(f);
  env.files.fail(platform::FileOp::Read, EIO, "qvn.CFG");
  f = platform::open_input_stream("qvn.CFG", err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 0u);
  EXPECT_TRUE(std::ferror(f));
  std::fclose(f);
}

// ---- streams ----

TEST(Streams, PipesAndDashAreStreamsAndAFifoWithoutReaderIsNoHang) {
  TestEnv env;
  EXPECT_TRUE(platform::is_stream_target("-"));
  EXPECT_TRUE(platform::is_stream_target("/dev/stdout"));
  env.write("plain.csv", "");
  EXPECT_FALSE(platform::is_stream_target("plain.csv"));
  EXPECT_FALSE(platform::is_stream_target("missing.csv"));
  ASSERT_EQ(::mkfifo((env.dir / "pipe").c_str(), 0644), 0);
  EXPECT_TRUE(platform::is_stream_target("pipe"));
  EXPECT_EQ(platform::write_stream("pipe", "x"), ENXIO) << "no reader: refused, not waited on";
  std::string got;
  std::thread reader([&] {
    int fd = ::open((env.dir / "pipe").c_str(), O_RDONLY);
    char buf[64];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    ::close(fd);
  });
  // The reader's open may come after the first try: try until it is there.
  int e = ENXIO;
  for (int i = 0; i < 20000 && e == ENXIO; ++i) {
    e = platform::write_stream("pipe", "righe\r\n");
    if (e == ENXIO) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(e, 0);
  reader.join();
  EXPECT_EQ(got, "righe\r\n");
  EXPECT_EQ(fs::symlink_status(env.dir / "pipe").type(), fs::file_type::fifo);
}

// ---- temporary files ----

// A process number that is surely free: a child that has ended and been reaped.
pid_t dead_pid() {
  pid_t p = ::fork();
  if (p == 0) ::_exit(0);
  int st;
  ::waitpid(p, &st, 0);
  return p;
}

TEST(TempFiles, LeftoversOfCrashesGoAtTheNextRewriteOfThatFile) {
  // Guards against crash leftovers piling up beside a database, and against removing the
  // temporary file of a rewrite still under way in another process.
  TestEnv env;
  env.write("radio.db", "old");
  const std::string dead = ".radio.db.tmp-" + std::to_string(dead_pid()) + "-abcdef";
  const std::string live = ".radio.db.tmp-" + std::to_string(::getppid()) + "-abcdef";
  const std::string other = ".altro.db.tmp-" + std::to_string(dead_pid()) + "-abcdef";
  for (const auto& n : {dead, live, other}) env.write(n, "partial");
  EXPECT_EQ(platform::write_file_atomic("radio.db", "new"), 0);
  EXPECT_EQ(names(env), (std::vector<std::string>{other, live, "radio.db"}));
}

TEST(TempFiles, RemovedOnHangUpAndAfterAKill) {
  // Guards against a closed terminal (SIGHUP) or an INT/TERM leaving the temporary file of a
  // rewrite under way; one left by SIGKILL goes at the next rewrite.
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(sig);
    TestEnv env;
    env.write("radio.db", "old");
    pid_t pid = ::fork();
    if (pid == 0) {
      platform::remove_temporaries_on_signals();
      env.files.before = [sig](platform::FileOp op, const std::string& path) {
        if (op == platform::FileOp::Write && path.find(".tmp-") != std::string::npos) ::raise(sig);
      };
      platform::write_file_atomic("radio.db", "new");
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(env.read("radio.db"), "old");
    size_t left = names(env).size() - 1;
    EXPECT_EQ(left, sig == SIGKILL ? 1u : 0u);
    EXPECT_EQ(platform::write_file_atomic("radio.db", "new"), 0);
    EXPECT_EQ(names(env), std::vector<std::string>{"radio.db"});
  }
}

TEST(Appending, ANewFileHasItsFolderSyncedWhenItIsMade) {
  // Guards against a file the suite makes by appending (QVNTMP.TMP, a new database) being
  // lost whole by a power loss after its first line: its name is on the medium only once
  // its folder is synced.
  TestEnv env;
  std::vector<std::string> synced;
  env.files.before = [&](platform::FileOp op, const std::string& path) {
    if (op == platform::FileOp::Sync) synced.push_back(path);
  };
  EXPECT_EQ(platform::append_file("QVNTMP.TMP", "T0145.500.0N 1\r\n"), 0);
  EXPECT_EQ(synced, (std::vector<std::string>{".", "QVNTMP.TMP"}));
  synced.clear();
  EXPECT_EQ(platform::append_file("qvntmp.tmp", "T0145.525.0N 2\r\n"), 0);
  EXPECT_EQ(synced, std::vector<std::string>{"QVNTMP.TMP"});  // the name is there already
  EXPECT_EQ(env.read("QVNTMP.TMP"), "T0145.500.0N 1\r\nT0145.525.0N 2\r\n");
}

// ---- the test file system ----

TEST(TestFiles, ChosenCallsFailAndNothingIsLost) {
  // Guards against a fault that leaves a half-written file or a temporary file, and against
  // a test file system whose faults miss the call they name.
  using platform::FileOp;
  struct Case {
    const char* what;
    FileOp op;
    int err;
    int skip;
  };
  const Case cases[] = {
      {"disk full on the first write", FileOp::Write, ENOSPC, 0},
      {"I/O error on sync", FileOp::Sync, EIO, 0},
      {"rename refused", FileOp::Rename, EACCES, 0},
      {"read-only open", FileOp::Create, EROFS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    env.write("radio.db", "old");
    env.files.fail(c.op, c.err, "radio.db", c.skip);
    EXPECT_EQ(platform::write_file_atomic("radio.db", std::string(100000, 'x')), c.err);
    EXPECT_EQ(env.files.failed(), 1);
    EXPECT_EQ(env.read("radio.db"), "old");
    EXPECT_EQ(names(env), std::vector<std::string>{"radio.db"});
  }
  TestEnv env;
  env.write("log.tmp", "a\r\n");
  env.files.fail(FileOp::Write, ENOSPC, "log.tmp");
  EXPECT_EQ(platform::append_file("log.tmp", "b\r\n"), ENOSPC);
  EXPECT_EQ(env.read("log.tmp"), "a\r\n");
  env.files.clear();
  env.files.read_only();
  EXPECT_EQ(platform::append_file("log.tmp", "b\r\n"), EROFS);
  EXPECT_EQ(platform::delete_file("log.tmp"), EROFS);
  std::string out;
  EXPECT_EQ(platform::read_file("log.tmp", out), 0) << "reading still works";
  env.files.fail(FileOp::Read, EIO, "log.tmp", 0);
  EXPECT_EQ(platform::read_file("log.tmp", out), EIO);
}

}  // namespace
