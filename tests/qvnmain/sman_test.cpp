// Manual tuning against the in-process receiver: what is sent, shown and stored per key.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "qvnmain/sman.h"
#include "sim/sim_port.h"
#include "tests/support/test_env.h"

namespace {

using platform::key::Esc;

struct ManualTuning : ::testing::Test {
  TestEnv env;
  sim::SimPort* port = nullptr;
  ManualTuning() {
    tuning = TuningState{};
    link_reset();
    sim::SimOptions opt;
    opt.receiver.fixed_level = 'H';
    port = &sim::install_sim(0, opt);
  }
  // The command strings the receiver got, in order (level requests left out).
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    std::string cur;
    for (char c : port->sent()) {
      if (c != '\r') {
        cur += c;
        continue;
      }
      if (cur.size() == 12) out.push_back(cur);
      cur.clear();
    }
    return out;
  }
  std::string value(int y, int width) const { return env.text(18, y, width); }
  // F1 and a step through the forms of the Manuale entry.
  void enter(const std::string& f1_keys, const std::string& step_keys) {
    env.keys.type(f1_keys).type(step_keys);
  }
};

std::string bar_of(int n) {
  std::string s;
  for (int i = 0; i < 2 * n; ++i) s += "▒";
  return s + std::string(static_cast<size_t>(34 - 2 * n), ' ');
}

// Guards the main path: the string is sent once per pass and "+" steps by the step.
TEST_F(ManualTuning, PlusStepsAndResends) {
  enter("N145\r5000N\r", "K25\r\r");
  env.keys.type("++").keys({Esc});
  s_man();
  const std::vector<std::string> expected = {"T0145.500.0N", "T0145.525.0N", "T0145.550.0N"};
  EXPECT_EQ(commands(), expected);
  EXPECT_EQ(port->receiver().freq(), 1455500);
  EXPECT_EQ(env.speaker.bells(), 0);
  // The exit steps leave rows 2-22 and the message line blank.
  for (int y = 2; y <= 22; ++y) EXPECT_EQ(env.text(2, y, 76), std::string(76, ' ')) << y;
  EXPECT_EQ(env.text(2, 25, 78), std::string(78, ' '));
}

// The screen of a pass: digits, labels, values 10 wide, the help line, the meter fed.
TEST_F(ManualTuning, ScreenOfAPass) {
  enter("N145\r5000N\r", "K25\r\r");
  env.keys.type("+");
  EXPECT_THROW(s_man(), platform::ScriptExhausted);  // the meter runs until the script is dry
  EXPECT_EQ(env.text(2, 2, 4) + env.text(12, 2, 4) + env.text(22, 2, 4) + env.text(32, 2, 4),
            "█▀▀█  █ █  ██▀▀▀");
  EXPECT_EQ(env.text(42, 2, 4) + env.text(52, 2, 4) + env.text(62, 2, 4), "█▀▀▀▀▀▀██▀▀▀");
  EXPECT_EQ(env.text(2, 12, 26), " Attenuatore .. OFF       ");
  EXPECT_EQ(env.text(2, 13, 26), " Modo ......... FM stretta");
  EXPECT_EQ(env.text(2, 14, 26), " Step ......... 25 KHz    ");
  EXPECT_EQ(env.attr(18, 13), 0x34);
  EXPECT_NE(env.row(25).find(
                "ESC per terminare, S step, M modo di ricezione, A attenuatore, R registra"),
            std::string::npos);
  EXPECT_EQ(env.text(32, 15, 34), bar_of(8));  // fixed level "H"
}

// At the top of the range "+" rings, the digits stay and the same string goes out again.
TEST_F(ManualTuning, PlusAtTheTopRings) {
  enter("N2032\r0N\r", "K1\r\r");
  env.keys.type("+").keys({Esc});
  s_man();
  const std::vector<std::string> expected = {"T2032.000.0N", "T2032.000.0N"};
  EXPECT_EQ(commands(), expected);
  EXPECT_EQ(env.speaker.bells(), 1);
}

// "-" steps down, and at the bottom rings too.
TEST_F(ManualTuning, MinusStepsDown) {
  enter("A0\r1010N\r", "H100\r");
  env.keys.type("---").keys({Esc});
  s_man();
  const std::vector<std::string> expected = {"T0000.101.0A", "T0000.100.9A", "T0000.100.8A",
                                             "T0000.100.7A"};
  EXPECT_EQ(commands(), expected);
  env.keys.type("A0\r1000N\r").type("K5\r\r").type("-").keys({Esc});
  s_man();
  EXPECT_EQ(env.speaker.bells(), 1);
}

// The letter keys act alike in either case: mode, attenuator and step change on the fly.
TEST_F(ManualTuning, LetterKeysInEitherCase) {
  const struct {
    const char* keys;     // after the F1 and step forms
    const char* sent;     // the string of the next pass
    int row;              // value line that shows the change
    const char* shown;
  } rows[] = {
      {"mL\r", "T0145.500.0L", 13, "LSB       "},
      {"ML\r", "T0145.500.0L", 13, "LSB       "},
      {"aS\r", "R0145.500.0N", 12, "ON        "},
      {"AS\r", "R0145.500.0N", 12, "ON        "},
      {"sH300\r+", "T0145.500.3N", 14, "300 Hz    "},
      {"SK5\r\r+", "T0145.505.0N", 14, "5 KHz     "},
      {"x", "T0145.500.0N", 14, "25 KHz    "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.keys);
    port->log.clear();
    enter("N145\r5000N\r", "K25\r\r");
    env.keys.type(r.keys);
    EXPECT_THROW(s_man(), platform::ScriptExhausted);
    ASSERT_FALSE(commands().empty());
    EXPECT_EQ(commands().back(), r.sent);
    EXPECT_EQ(value(r.row, 10), r.shown);
  }
}

// The mode and attenuator forms also rewrite qvn.f1 from the F1 fields.
TEST_F(ManualTuning, ModeChangeRewritesF1) {
  enter("N145\r5000N\r", "K25\r\r");
  env.keys.type("+mU\r").keys({Esc});
  s_man();
  EXPECT_EQ(commands().back(), "T0145.525.0U");
  EXPECT_EQ(env.read("qvn.f1"), "T0145.500.0U");  // the F1 entered, not the stepped one
}

// "r" stores the frequency as tuned, dated by the clock, and tuning goes on.
TEST_F(ManualTuning, RegistraAddsOneLine) {
  enter("N145\r5000N\r", "K25\r\r");
  env.keys.type("+r+").keys({Esc});
  s_man();
  const std::tm t = env.clock.local_time();
  char expected[64];
  std::snprintf(expected, sizeof expected, "T0145.525.0N  DATA %d-%d-%d  ORA %02d:%02d \r\n",
                t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min);
  EXPECT_EQ(env.read("QVNTMP.DB"), expected);
  EXPECT_EQ(commands().back(), "T0145.550.0N");
}

// A cancelled frequency form sends nothing to the receiver.
TEST_F(ManualTuning, CancelledFormSendsNothing) {
  env.keys.type("N\x1b\r");
  s_man();
  EXPECT_TRUE(port->sent().empty());
  EXPECT_EQ(env.text(2, 25, 78), std::string(78, ' '));
}

// An arrow key is one key: its scan code (Right is 0x4D, "M") must not open the mode form.
TEST_F(ManualTuning, ArrowKeysOnlyRedraw) {
  enter("N145\r5000N\r", "K25\r\r");
  env.keys.keys({platform::key::Right, platform::key::Up, Esc});
  s_man();
  const std::vector<std::string> expected(3, "T0145.500.0N");
  EXPECT_EQ(commands(), expected);
  EXPECT_EQ(env.keys.remaining(), 0u);
}

// ---- manuale, the scanners' entry ----

// It tunes the caller's string in place, values 12 wide, tx before each string, and hands
// back the stepped count.
TEST_F(ManualTuning, ManualeForTheScanners) {
  env.write("qvn.stp", "K 10");
  char freq[13] = "R0433.000.0A";
  env.keys.type("+");
  EXPECT_THROW(manuale(freq, 4330000), platform::ScriptExhausted);
  EXPECT_EQ(value(12, 12), "ON          ");
  EXPECT_EQ(value(13, 12), "AM          ");
  EXPECT_EQ(value(14, 12), "10 KHz      ");

  port->log.clear();
  std::snprintf(freq, sizeof freq, "R0433.000.0A");
  env.keys.type("++").keys({Esc});
  EXPECT_EQ(manuale(freq, 4330000), 4330200);
  EXPECT_STREQ(freq, "R0433.020.0A");
  // Every string is preceded by tx's DTR and then tx_freq's.
  const auto& log = port->log;
  int strings = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].kind == sim::Write::data && log[i].byte == 'R' &&
        (i == 0 || log[i - 1].kind == sim::Write::modem)) {
      ++strings;
      ASSERT_GE(i, 2u);
      EXPECT_EQ(log[i - 1].byte, 0x01);
      EXPECT_EQ(log[i - 2].kind, sim::Write::modem);
      EXPECT_EQ(log[i - 2].byte, 0x01);
    }
  }
  EXPECT_EQ(strings, 3);
  for (int y = 2; y <= 6; ++y) EXPECT_EQ(env.text(2, y, 76), std::string(76, ' ')) << y;
  for (int y = 12; y <= 16; ++y) EXPECT_EQ(env.text(30, y, 39), std::string(39, ' ')) << y;
}

// Without a readable step file manuale gives up at once and leaves the count alone.
TEST_F(ManualTuning, ManualeWithoutStepFile) {
  char freq[13] = "T0145.500.0N";
  env.keys.type("\r");
  EXPECT_EQ(manuale(freq, 1455000), 1455000);
  EXPECT_TRUE(port->sent().empty());
  EXPECT_EQ(env.speaker.bells(), 1);
}

}  // namespace
