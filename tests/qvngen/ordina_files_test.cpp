// ORDINA under the writer rule: a database reached through a symbolic link, a protected one,
// its mode and owner, a hard-linked one, and the temporary file of a sort ended by a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/qvngen/gen_test_util.h"

namespace {

using namespace gentest;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

const std::string kDb = "0\r\n" + record("T0430.000.0W", "DUE") + "\r\n" +
                        record("T0145.500.0N", "UNO") + "\r\n";
const std::string kSorted = "0\r\n" + record("T0145.500.0N", "UNO") + "\r\n" +
                            record("T0430.000.0W", "DUE") + "\r\n";

V names(const fs::path& dir) {
  V out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Guards against the sort turning the link into a sorted plain copy while the database it
// names stays unsorted (later INSERISCI would go to the copy).
TEST(OrdinaFiles, ALinkedDatabaseIsSortedThroughItsLink) {
  TestEnv env;
  fs::create_directory(env.dir / "archivio");
  env.write("archivio/ponti.db", kDb);
  fs::create_symlink("archivio/ponti.db", env.dir / "link.db");
  env.keys.keys({key::Enter});
  EXPECT_EQ(run_gen("O"), 0);
  EXPECT_TRUE(fs::is_symlink(env.dir / "link.db"));
  EXPECT_EQ(env.read("archivio/ponti.db"), kSorted);
  EXPECT_EQ(names(env.dir), (V{"archivio", "link.db"}));
  EXPECT_EQ(names(env.dir / "archivio"), V{"ponti.db"});
}

// Guards against the sort rewriting a protected database (INSERISCI and Copia refuse one),
// splitting a file's hard links, or handing the file to whoever ran the program. No write
// permission for anyone is a protection for root too, so this holds whoever runs the test.
TEST(OrdinaFiles, ProtectedHardLinkedAndHugeDatabasesAreRefusedOthersKeepModeAndOwner) {
  {
    TestEnv env;
    ScreenLog log(env);
    env.write("ro.db", kDb);
    ASSERT_EQ(::chmod((env.dir / "ro.db").c_str(), 0444), 0);
    env.keys.keys({key::Enter, key::Right, key::Right, key::Enter, key::Enter});  // Ignore error
    run_gen("O");
    EXPECT_TRUE(log.saw("Diskette is write-protected:"));
    EXPECT_TRUE(log.saw(" ORDINA FALLITO: [ ro.db ] permesso negato.  ENTER per terminare."));
    EXPECT_EQ(env.read("ro.db"), kDb);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
  {
    TestEnv env;
    ScreenLog log(env);
    env.write("a.db", kDb);
    fs::create_hard_link(env.dir / "a.db", env.dir / "b.db");
    env.keys.keys({key::Enter, key::Enter});
    run_gen("O");
    EXPECT_TRUE(log.saw(" ORDINA FALLITO: [ a.db ] ha altri nomi (link fisici).  ENTER per terminare."));
    EXPECT_EQ(env.read("b.db"), kDb);
    EXPECT_EQ(fs::hard_link_count(env.dir / "a.db"), 2u);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
  {
    // Guards against an abort (std::bad_alloc) on a database larger than the sort takes.
    TestEnv env;
    ScreenLog log(env);
    env.write("huge.db", kDb);
    env.files.fake_size("huge.db", off_t{1} << 40);
    env.keys.keys({key::Enter, key::Enter});
    run_gen("O");
    EXPECT_TRUE(log.saw(" ORDINA FALLITO: [ huge.db ] file troppo grande.  ENTER per terminare."));
    EXPECT_EQ(env.read("huge.db"), kDb);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
  {
    TestEnv env;
    env.write("radio.db", kDb);
    ASSERT_EQ(::chmod((env.dir / "radio.db").c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(::chown((env.dir / "radio.db").c_str(), 4321, 8765), 0);
    }
    env.keys.keys({key::Enter});
    EXPECT_EQ(run_gen("O"), 0);
    EXPECT_EQ(env.read("radio.db"), kSorted);
    struct stat st;
    ASSERT_EQ(::stat((env.dir / "radio.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 8765u);
    }
  }
}

// Guards against a closed terminal (SIGHUP), Ctrl-C or TERM during the sort leaving its
// temporary file, the size of the database, beside it; one left by SIGKILL (or a power loss)
// goes at the next ORDINA. The signal comes at the sort's first write, when the temporary
// file exists for sure.
TEST(OrdinaFiles, NoTemporaryFileOutlivesASignalOrTheNextSort) {
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(sig);
    TestEnv env;
    env.write("radio.db", kDb);
    pid_t pid = ::fork();
    if (pid == 0) {
      platform::remove_temporaries_on_signals();
      env.files.before = [sig](platform::FileOp op, const std::string& path) {
        if (op == platform::FileOp::Write && path.find(".tmp-") != std::string::npos) ::raise(sig);
      };
      env.keys.keys({key::Enter});
      run_gen("O");
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(env.read("radio.db"), kDb);
    EXPECT_EQ(names(env.dir).size(), sig == SIGKILL ? 2u : 1u);
    env.keys.keys({key::Enter});
    EXPECT_EQ(run_gen("O"), 0);
    EXPECT_EQ(env.read("radio.db"), kSorted);
    EXPECT_EQ(names(env.dir), V{"radio.db"});
  }
}

}  // namespace
