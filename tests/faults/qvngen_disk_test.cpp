// qvngen's writes on a full disk and on a read-only folder (a small tmpfs of the test's own):
// INSERISCI, ORDINA, RICERCA, Copia and Cancella. Each failure shows the device-error
// dialogue with its cause, "Ignore error" leads to the command's own report, "Try again"
// after room was made finishes the work, and the database is never lost or cut.
#include <gtest/gtest.h>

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

struct Case {
  const char* what;
  const char* sel;
  bool read_only;
  Keys keys;
  const char* cause;
  const char* report;
};

TEST(QvngenDisk, FailedWritesShowTheDialogueAndKeepTheDatabase) {
  const Keys E = {key::Enter};
  const Keys form = k("PONTE\r0145\r500\r0\rN\rN\r");
  const Case cases[] = {
      {"INSERISCI, full", "I", false, E + E + form + kIgnore + E, "Write fault:",
       " Scrittura FALLITA sul file  < radio.db >.  ENTER per terminare."},
      {"ORDINA, full", "O", false, E + kIgnore + E, "Write fault:",
       " ORDINA FALLITO: [ radio.db ] invariato.  ENTER per terminare."},
      {"RICERCA, full", "R", false, E + k("000\r") + kIgnore + E + Keys{key::Esc}, "Write fault:",
       " RICERCA FALLITA sul Data_Base  [ radio.db ].  ENTER per continuare."},
      {"Copia, full", "C", false, E + k("copia.db\r") + kIgnore + E, "Write fault:",
       " Copiatura FALLITA.  Enter per continuare "},
      {"INSERISCI, read-only", "I", true, E + E + kIgnore + E, "Diskette is write-protected:",
       " NON creo/trovo il file  < radio.db >.  ENTER per terminare."},
      {"ORDINA, read-only", "O", true, E + kIgnore + E, "Diskette is write-protected:",
       " ORDINA FALLITO: [ radio.db ] invariato.  ENTER per terminare."},
      {"RICERCA, read-only", "R", true, E + k("000\r") + kIgnore + E + Keys{key::Esc},
       "Diskette is write-protected:",
       " RICERCA FALLITA sul Data_Base  [ radio.db ].  ENTER per continuare."},
      {"Copia, read-only", "C", true, E + k("copia.db\r") + kIgnore + E,
       "Diskette is write-protected:", " Copiatura FALLITA.  Enter per continuare "},
      {"Cancella, read-only", "A", true, E + k("S\r") + kIgnore, "Diskette is write-protected:",
       "Diskette is write-protected:"},
  };
  const std::string db = page_db();
  ASSERT_EQ(db.size(), 4096u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    SmallDisk disk(env.dir, kDisk);
    if (!disk.ok()) GTEST_SKIP() << "no private tmpfs here (needs mount rights or user namespaces)";
    env.write("radio.db", db);
    if (c.read_only) disk.read_only();
    else disk.fill();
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
    EXPECT_EQ(env.read("radio.db"), db);
    EXPECT_EQ(disk.names(), V{"radio.db"}) << "a partial or temporary file was left";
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
