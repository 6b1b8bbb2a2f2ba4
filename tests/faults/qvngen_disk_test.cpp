// qvngen's writes on a full disk, on a read-only medium and on a device error, through the
// test file system: INSERISCI, ORDINA, RICERCA, Copia and Cancella. Each failure shows the
// device-error dialogue with its cause, "Ignore error" leads to the command's own report, and
// the database is never lost or cut. One test runs on a real full disk (a small tmpfs of the
// test's own): "Try again" after room was made finishes the work.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/small_disk.h"
#include "tests/qvngen/gen_test_util.h"

namespace {

using namespace gentest;
using V = std::vector<std::string>;
using Keys = std::vector<uint16_t>;

constexpr size_t kDisk = 64 * 1024;

// A database of exactly one page, records in falling order: an append needs a new page.
std::string page_db() {
  std::string db = "0\r\n";
  for (int i = 999; db.size() + 75 <= 4096 - 43; --i)
    db += record("T0" + std::to_string(i) + ".000.0N", "") + "\r\n";
  db += "T0100.000.0N  " + std::string(27, 'x') + "\r\n";
  return db;
}

std::vector<std::string> names(const TestEnv& env) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(env.dir))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

Keys k(const std::string& typed) {
  Keys out;
  for (unsigned char c : typed) out.push_back(c == '\r' ? key::Enter : platform::key_for_char(c));
  return out;
}
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const Keys kIgnore = {key::Right, key::Right, key::Enter};

enum class Fault { Full, ReadOnly, ReadError, WriteError };

struct Case {
  const char* what;
  const char* sel;
  Fault fault;
  Keys keys;
  const char* cause;
  const char* report;
};

void inject(platform::TestFileSystem& fs, Fault f) {
  using platform::FileOp;
  switch (f) {
    case Fault::Full: fs.fail(FileOp::Write, ENOSPC); break;
    case Fault::ReadOnly: fs.read_only(); break;
    // The header check has read the database: the fault hits the command's own reading.
    case Fault::ReadError: fs.fail(FileOp::Read, EIO, "radio.db", 1); break;
    case Fault::WriteError: fs.fail(FileOp::Write, EIO); break;
  }
}

TEST(QvngenDisk, FailedWritesShowTheDialogueAndKeepTheDatabase) {
  const Keys E = {key::Enter};
  const Keys form = k("PONTE\r0145\r500\r0\rN\rN\r");
  const Case cases[] = {
      {"INSERISCI, full", "I", Fault::Full, E + E + form + kIgnore + E, "Write fault:",
       " Scrittura FALLITA sul file  < radio.db >.  ENTER per terminare."},
      {"ORDINA, full", "O", Fault::Full, E + kIgnore + E, "Write fault:",
       " ORDINA FALLITO: [ radio.db ] invariato.  ENTER per terminare."},
      {"RICERCA, full", "R", Fault::Full, E + k("000\r") + kIgnore + E + Keys{key::Esc}, "Write fault:",
       " RICERCA FALLITA sul Data_Base  [ radio.db ].  ENTER per continuare."},
      {"Copia, full", "C", Fault::Full, E + k("copia.db\r") + kIgnore + E, "Write fault:",
       " Copiatura FALLITA.  Enter per continuare "},
      {"INSERISCI, read-only", "I", Fault::ReadOnly, E + E + kIgnore + E, "Diskette is write-protected:",
       " NON creo/trovo il file  < radio.db >.  ENTER per terminare."},
      {"ORDINA, read-only", "O", Fault::ReadOnly, E + kIgnore + E, "Diskette is write-protected:",
       " ORDINA FALLITO: [ radio.db ] invariato.  ENTER per terminare."},
      {"RICERCA, read-only", "R", Fault::ReadOnly, E + k("000\r") + kIgnore + E + Keys{key::Esc},
       "Diskette is write-protected:",
       " RICERCA FALLITA sul Data_Base  [ radio.db ].  ENTER per continuare."},
      {"Copia, read-only", "C", Fault::ReadOnly, E + k("copia.db\r") + kIgnore + E,
       "Diskette is write-protected:", " Copiatura FALLITA.  Enter per continuare "},
      {"Cancella, read-only", "A", Fault::ReadOnly, E + k("S\r") + kIgnore, "Diskette is write-protected:",
       "Diskette is write-protected:"},
      {"ORDINA, read error", "O", Fault::ReadError, E + kIgnore + E, "Read fault:",
       " ORDINA FALLITO: [ radio.db ] invariato.  ENTER per terminare."},
      {"Copia, read error", "C", Fault::ReadError, E + k("copia.db\r") + kIgnore + E, "Read fault:",
       " Copiatura FALLITA.  Enter per continuare "},
      {"INSERISCI, write error", "I", Fault::WriteError, E + E + form + kIgnore + E, "Write fault:",
       " Scrittura FALLITA sul file  < radio.db >.  ENTER per terminare."},
      {"ORDINA, write error", "O", Fault::WriteError, E + kIgnore + E, "Write fault:",
       " ORDINA FALLITO: [ radio.db ] invariato.  ENTER per terminare."},
  };
  const std::string db = page_db();
  ASSERT_EQ(db.size(), 4096u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    env.write("radio.db", db);
    inject(env.files, c.fault);
    {
      ScreenLog log(env);
      for (uint16_t key : c.keys) env.keys.keys({key});
      try {
        run_gen(c.sel);
      } catch (const platform::ScriptExhausted&) {
        ADD_FAILURE() << "qvngen wanted more keys at:\n" << env.rows(1, 25);
      }
      EXPECT_TRUE(log.saw(c.cause));
      EXPECT_TRUE(log.saw(c.report));
    }
    EXPECT_EQ(env.keys.remaining(), 0u);
    EXPECT_GT(env.files.failed(), 0);
    EXPECT_EQ(env.read("radio.db"), db);
    EXPECT_EQ(names(env), V{"radio.db"}) << "a partial or temporary file was left";
  }
}

// Guards against "Try again" failing again although room was made, or sorting twice.
TEST(QvngenDisk, TryAgainAfterRoomWasMadeFinishesTheSort) {
  TestEnv env;
  SmallDisk disk(env.dir, kDisk);
  if (!disk.ok()) GTEST_SKIP() << "no private tmpfs here (needs mount rights or user namespaces)";
  const std::string db = page_db();
  env.write("radio.db", db);
  disk.fill();
  bool freed = false;
  platform::set_key_pump([&] {
    if (!freed && env.row(25).rfind("Write fault:", 0) == 0) {
      freed = true;
      disk.free_pages(16);
    }
  });
  env.keys.keys({key::Enter, key::Enter});  // the database, then "Try again"
  EXPECT_EQ(run_gen("O"), 0);
  platform::set_key_pump(nullptr);
  EXPECT_TRUE(freed);
  std::string sorted = env.read("radio.db");
  EXPECT_EQ(sorted.size(), db.size());
  EXPECT_EQ(sorted.substr(0, 3), "0\r\n");
  EXPECT_EQ(sorted.substr(3, 12), "T0100.000.0N");
  EXPECT_EQ(disk.names(), V{"radio.db"});
  EXPECT_EQ(env.keys.remaining(), 0u);
}

}  // namespace
