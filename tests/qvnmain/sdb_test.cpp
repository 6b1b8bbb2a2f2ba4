// The database scan: choosing the file, the refusals, the level confirmation of a first "A",
// the hit prompt, passes and ESC in every wait.
#include "qvnmain/sdb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "qvnmain/dbase.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "tests/qvnmain/scan_port.h"
#include "tests/support/test_env.h"

namespace {

using platform::key::Esc;
using V = std::vector<std::string>;

constexpr const char* kPrompt = "ESC termina,  ENTER continua,  M manuale";
const std::string kDb = "0\r\nT0145.000.0N  UNO\r\nT0145.500.0N  DUE\r\n";

sim::SimOptions silence() { return fixed_level('%'); }

int open_fds() {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

struct SdbTest : ::testing::Test {
  TestEnv env;
  SdbTest() {
    link_reset();
    tuning = TuningState{};
  }
  // ESC is typed when the n-th command string has been sent and the level is asked for.
  static void esc_at_tune(ScanPort& port, size_t n) {
    port.on_request = [n](ScanPort& p) {
      if (p.tunes.size() == n) platform::inject_key(Esc);
    };
  }
};

// Guards against a single "A" counting as a signal, or a confirmed level being lost.
TEST(SdbLevels, AFirstAIsConfirmedByUpToTwoMoreReadings) {
  struct Caso {
    const char* risposte;
    bool colpo;
  } casi[] = {
      {"AAA", true}, {"AC", true},  {"A%%", false}, {"AA%", false}, {"%", false},
      {"C", true},   {"Az?C", true}, {"zzA%", false},
      // A "%" after the first "A" is not taken as it stands: the wait goes on to the next
      // usable reply.
      {"A%C", true},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.risposte);
    TestEnv env;
    link_reset();
    env.write("prova.db", kDb);
    env.keys.type("prova.db\r");
    ScanPort& port = install_scan(silence());
    for (const char* r = c.risposte; *r; ++r) port.script.push_back(*r);
    Operatore op;
    op.quando(kPrompt, std::vector<uint16_t>{Esc});
    port.on_request = [](ScanPort& p) {
      if (p.tunes.size() == 2) platform::inject_key(Esc);
    };
    scan_db();
    EXPECT_EQ(op.eseguite(), c.colpo ? 1u : 0u);
    EXPECT_EQ(port.tunes.size(), c.colpo ? 1u : 2u);
  }
}

// Guards against the pass counter standing still on a database without records.
TEST_F(SdbTest, HeaderOnlyDatabaseCountsPassesUntilEsc) {
  env.write("vuoto.db", "0\r\n");
  env.keys.type("vuoto.db\r");
  env.keys.key_at(200, Esc);
  ScanPort& port = install_scan();
  scan_db();
  EXPECT_TRUE(port.tunes.empty());
  std::string loop = env.text(60, 1, 14);
  ASSERT_EQ(loop.rfind(" LOOP n.", 0), 0u) << loop;
  EXPECT_GT(std::stoi(loop.substr(8)), 50);
}

// Guards against files that are not databases being scanned, and the two header rules
// being confused: "0 " is a database for this scan.
TEST_F(SdbTest, FirstLineDecidesWhatIsADatabase) {
  struct Caso {
    const char* testo;
    int atteso;
  } casi[] = {
      {"0\r\nT0145.000.0N\r\n", 1}, {"0 \r\n", 1},   {"0", 1},   {"00 commento\n", 1},
      {"T0145.000.0N\r\n0\r\n", -1}, {" 0\r\n", -1}, {"", -1}, {"\r\n0\r\n", -1},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    env.write("x.db", c.testo);
    EXPECT_EQ(file_db("x.db"), c.atteso);
  }
  EXPECT_EQ(file_db("manca.db"), -1);
}

TEST_F(SdbTest, FileThatIsNotADatabaseIsRefusedWithItsMessage) {
  env.write("lista.db", "T0145.000.0N  UNO\r\n");
  env.keys.type("lista.db\r\r");
  ScanPort& port = install_scan();
  scan_db();
  EXPECT_TRUE(port.tunes.empty());
  EXPECT_NE(env.row(25).find(" Il file  < lista.db >  non e` un Data_Base.  ENTER per terminare. "),
            std::string::npos)
      << env.row(25);
  EXPECT_EQ(env.speaker.bells(), 1);
}

// Guards against the listing missing databases whose names differ in case, or showing others.
TEST_F(SdbTest, ListsTheDatabasesBeforeThePromptAndCancelsOnEsc) {
  env.write("alfa.db", "0\r\n");
  env.write("BETA.DB", "0\r\n");
  env.write("note.txt", "x");
  env.keys.keys({Esc});
  env.keys.type("\r");
  ScanPort& port = install_scan();
  scan_db();
  std::string top = env.rows(1, 4);
  EXPECT_NE(top.find("alfa.db"), std::string::npos) << top;
  EXPECT_NE(top.find("BETA.DB"), std::string::npos) << top;
  EXPECT_EQ(top.find("note.txt"), std::string::npos) << top;
  EXPECT_NE(top.find(" Inserisci il nome del file da scandire ... "), std::string::npos) << top;
  EXPECT_TRUE(port.tunes.empty());
  EXPECT_EQ(env.text(2, 25, 78), std::string(78, ' ')) << "the notice is cleared after its key";
}

// Guards against lines that cannot hold a command string reaching the receiver, and against
// a header "0 " being refused: what each file sends until ESC at the second command string.
TEST_F(SdbTest, WhatEachFileSends) {
  const struct {
    const char* caso;
    std::string testo;
    V inviate;
  } casi[] = {
      {"two records", kDb, {"T0145.000.0N", "T0145.500.0N"}},
      {"header zero blank", "0 \r\nT0145.000.0N  UNO\r\n", {"T0145.000.0N", "T0145.000.0N"}},
      {"short lines skipped", "0\r\nT0145\r\n\r\nT0145.025.0N  X\r\nR0145.5\r\n",
       {"T0145.025.0N", "T0145.025.0N"}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    link_reset();
    tuning = TuningState{};
    env.write("prova.db", c.testo);
    env.keys.type("prova.db\r");
    ScanPort& port = install_scan(silence());
    esc_at_tune(port, 2);
    scan_db();
    EXPECT_EQ(port.tunes, c.inviate);
  }
}

// Guards against a scan that keeps the file open after ESC, or cannot be started again.
TEST_F(SdbTest, EscClosesTheFileAndTheScanCanStartAgain) {
  env.write("prova.db", kDb);
  const int fds = open_fds();
  for (int volta = 0; volta < 2; ++volta) {
    SCOPED_TRACE(volta);
    env.keys.type("prova.db\r");
    ScanPort& port = install_scan(silence());
    esc_at_tune(port, 1);
    scan_db();
    EXPECT_EQ(port.tunes, V{"T0145.000.0N"});
    EXPECT_EQ(open_fds(), fds);
  }
}

// Guards against lower-case m opening manual tuning at the hit prompt.
TEST_F(SdbTest, LowerCaseMAtTheHitPromptDoesNothing) {
  env.write("prova.db", kDb);
  env.keys.type("prova.db\r");
  ScanPort& port = install_scan(silence());
  port.script.push_back('H');
  Operatore op;
  op.quando(kPrompt, "m\r");
  esc_at_tune(port, 2);
  scan_db();
  EXPECT_EQ(op.eseguite(), 1u);
  EXPECT_EQ(port.tunes, (V{"T0145.000.0N", "T0145.500.0N"}));
  EXPECT_FALSE(env.exists("qvn.stp")) << "the step form of manual tuning was not shown";
}

// Guards against manual tuning from a hit changing the database or the next record sent.
TEST_F(SdbTest, ManualTuningFromAHitWorksOnACopy) {
  env.write("prova.db", kDb);
  env.keys.type("prova.db\r");
  ScanPort& port = install_scan(silence());
  port.script.push_back('H');
  Operatore op;
  op.quando(kPrompt, "MK25\r\r")
      .quando("ESC per terminare, S step, M modo", std::vector<uint16_t>{platform::key_for_char('+'), Esc})
      .quando(kPrompt, "\r");
  esc_at_tune(port, 4);
  scan_db();
  EXPECT_EQ(op.eseguite(), 3u);
  EXPECT_EQ(port.tunes, (V{"T0145.000.0N", "T0145.000.0N", "T0145.025.0N", "T0145.500.0N"}));
  EXPECT_EQ(env.read("prova.db"), kDb);
  EXPECT_EQ(env.read("qvn.stp"), "K 25");
}

// Guards against an arrow key counting twice (two bells) while scanning, or its scan code
// (Right is 0x4D, "M") opening manual tuning at the hit prompt.
TEST_F(SdbTest, ArrowKeysAreOneKey) {
  env.write("prova.db", kDb);
  env.keys.type("prova.db\r");
  ScanPort& port = install_scan(silence());
  port.on_request = [](ScanPort& p) {
    if (p.requests == 1) platform::inject_key(platform::key::Right);
    if (p.requests == 2) p.script.push_back('H');
    if (p.tunes.size() == 4) platform::inject_key(Esc);
  };
  Operatore op;
  op.quando(kPrompt, std::vector<uint16_t>{platform::key::Right, platform::key::Enter});
  scan_db();
  EXPECT_EQ(op.eseguite(), 1u);
  EXPECT_EQ(port.tunes, (V{"T0145.000.0N", "T0145.500.0N", "T0145.000.0N", "T0145.500.0N"}));
  EXPECT_EQ(env.speaker.bells(), 2) << "one for the key while scanning, one for the hit";
  EXPECT_FALSE(env.exists("qvn.stp")) << "the step form of manual tuning was not shown";
}

}  // namespace
