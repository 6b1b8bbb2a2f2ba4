// The range scanner against the in-process simulated receiver: the frequencies it sends, the
// pass counter, the hit prompt, the storing variant and ESC in every wait.
#include "qvnmain/f1f2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "tests/qvnmain/scan_port.h"
#include "tests/support/test_env.h"

namespace {

using platform::key::Esc;
using V = std::vector<std::string>;

constexpr const char* kPrompt = "ESC termina. ENTER continua. M sintonia manuale.";

// The F1, F2 and step forms: narrow FM, attenuator off, a kHz step.
std::string forms(const std::string& f1, const std::string& f2, const std::string& step) {
  return "N" + f1 + "0N\r" + f2 + "\r" + "K" + step + "\r\r";
}

sim::SimOptions level(char c) { return fixed_level(c); }
sim::SimOptions emitters(std::vector<sim::Emitter> e) { return with_plan(std::move(e)); }

struct F1f2Test : ::testing::Test {
  TestEnv env;
  F1f2Test() {
    link_reset();
    tuning = TuningState{};
  }
  // ESC is typed when the scanner asks for the level the n-th time.
  static void esc_at_request(ScanPort& port, int n) {
    port.on_request = [n](ScanPort& p) {
      if (p.requests == n) platform::inject_key(Esc);
    };
  }
  // Columns 2 to 77 of rows y1..y2 hold only blanks.
  bool blank(int y1, int y2) const {
    for (int y = y1; y <= y2; ++y)
      if (env.text(2, y, 76) != std::string(76, ' ')) return false;
    return true;
  }
  V lines(const std::string& name) const {
    V out;
    std::istringstream in(env.read(name));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

// Guards against skipping F2, overshooting it, or not counting the pass at the wrap.
TEST_F(F1f2Test, StepsFromF1ToF2AndWrapsCountingPasses) {
  env.keys.type(forms("0145000", "0145100", "25"));
  ScanPort& port = install_scan(level('%'));
  V row5;
  port.on_request = [&](ScanPort& p) {
    row5.push_back(env.text(10, 5, 38));
    if (p.requests == 6) platform::inject_key(Esc);
  };
  f1f2('S');
  EXPECT_EQ(port.tunes, (V{"T0145.000.0N", "T0145.025.0N", "T0145.050.0N", "T0145.075.0N",
                           "T0145.100.0N", "T0145.000.0N"}));
  ASSERT_EQ(row5.size(), 6u);
  EXPECT_EQ(row5[0], " FREQUENZA = T0145.000.0N    LOOP = 1 ");
  EXPECT_EQ(row5[4], " FREQUENZA = T0145.100.0N    LOOP = 1 ");
  EXPECT_EQ(row5[5], " FREQUENZA = T0145.000.0N    LOOP = 2 ");
  EXPECT_TRUE(blank(2, 6)) << "ESC clears the scanner's rows";
}

// Guards against scanning past F2 when the step is larger than the range.
TEST_F(F1f2Test, StepLargerThanRangeScansOnlyF1) {
  env.keys.type(forms("0145000", "0145010", "25"));
  ScanPort& port = install_scan(level('%'));
  V loops;
  port.on_request = [&](ScanPort& p) {
    loops.push_back(env.text(39, 5, 8));
    if (p.requests == 3) platform::inject_key(Esc);
  };
  f1f2('S');
  EXPECT_EQ(port.tunes, V(3, "T0145.000.0N"));
  EXPECT_EQ(loops, (V{"LOOP = 1", "LOOP = 2", "LOOP = 3"}));
}

// Guards against a scan that sticks at the 2032 MHz ceiling, ringing on the last frequency.
TEST(F1f2Ceiling, NearTheCeilingTheScanWrapsToF1) {
  struct Caso {
    const char* nome;
    const char* f1;
    V attese;
    int campanelli;  // bells during the scan: one per pass where the step is refused
  } casi[] = {
      {"F2 at the ceiling is reached and ends the pass", "2031950",
       {"T2031.950.0N", "T2031.975.0N", "T2032.000.0N", "T2031.950.0N"}, 0},
      {"a step refused at the ceiling ends the pass", "2031980",
       {"T2031.980.0N", "T2031.980.0N", "T2031.980.0N", "T2031.980.0N"}, 4},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    TestEnv env;
    link_reset();
    env.keys.type(forms(c.f1, "2032000", "25"));
    ScanPort& port = install_scan(level('%'));
    int bells_at_start = -1;
    port.on_request = [&](ScanPort& p) {
      if (p.requests == 1) bells_at_start = env.speaker.bells();
      if (p.requests == 4) platform::inject_key(Esc);
    };
    f1f2('S');
    EXPECT_EQ(port.tunes, c.attese);
    EXPECT_EQ(env.speaker.bells() - bells_at_start, c.campanelli);
  }
}

// Guards against "A" counting as a signal: it and "%" both mean no signal.
TEST_F(F1f2Test, ReplyAIsNoSignal) {
  env.keys.type(forms("0145000", "0145100", "25"));
  ScanPort& port = install_scan(level('A'));
  Operatore op;
  op.quando(kPrompt, std::vector<uint16_t>{Esc});
  V dbg;
  port.on_request = [&](ScanPort& p) {
    dbg.push_back(env.text(50, 5, 9));
    if (p.requests == 3) platform::inject_key(Esc);
  };
  f1f2('S');
  EXPECT_EQ(op.eseguite(), 0u) << "no hit prompt";
  EXPECT_EQ(port.tunes.size(), 3u);
  EXPECT_EQ(dbg[1], "ch_rs = %");
}

// Guards against the storing scanner missing hits or storing a hit more than once a pass.
TEST_F(F1f2Test, StoringVariantAppendsOneLinePerHitPerPass) {
  env.write("QVNTMP.TMP", "T0001.000.0A  DATA 1-1-1990  ORA 00:00:00 \r\n");
  env.keys.type("\r" + forms("0145000", "0145100", "25"));
  ScanPort& port = install_scan(emitters({{1450250, 'N', 12000, 7}, {1450750, 'N', 12000, 5}}));
  esc_at_request(port, 15);
  f1f2('M');
  EXPECT_EQ(port.tunes.size(), 15u);
  V l = lines("QVNTMP.TMP");
  ASSERT_EQ(l.size(), 6u) << env.read("QVNTMP.TMP");
  const std::regex riga(R"(T0145\.0(25|75)\.0N  DATA 5-3-1994  ORA \d\d:\d\d:\d\d \r)");
  for (size_t i = 0; i < l.size(); ++i) {
    SCOPED_TRACE(l[i]);
    EXPECT_TRUE(std::regex_match(l[i], riga));
    EXPECT_EQ(l[i].substr(0, 12), i % 2 ? "T0145.075.0N" : "T0145.025.0N");
  }
}

// Guards against the warning deleting the file although the operator backed out.
TEST_F(F1f2Test, EscAtTheWarningLeavesQvntmpTmpUntouched) {
  const std::string old = "T0001.000.0A  DATA 1-1-1990  ORA 00:00:00 \r\n";
  env.write("QVNTMP.TMP", old);
  env.keys.keys({Esc});
  ScanPort& port = install_scan();
  f1f2('M');
  EXPECT_EQ(env.read("QVNTMP.TMP"), old);
  EXPECT_TRUE(port.tunes.empty());
  EXPECT_TRUE(blank(2, 22));
}

// Guards against old findings passing for this run's when QVNTMP.TMP cannot be deleted.
TEST_F(F1f2Test, UndeletableQvntmpTmpIsReported) {
  std::filesystem::create_directory(env.dir / "QVNTMP.TMP");
  env.write("QVNTMP.TMP/x", "x");
  env.keys.type("\r");
  env.keys.keys({Esc});  // then the F1 form is cancelled
  env.keys.type("\r");
  Operatore op;
  op.quando("NON posso cancellare il file  < QVNTMP.TMP >.  ENTER per continuare", "\r");
  ScanPort& port = install_scan();
  f1f2('M');
  EXPECT_EQ(op.eseguite(), 1u);
  EXPECT_TRUE(port.tunes.empty());
}

// Guards against a cancelled form starting the scan anyway.
TEST_F(F1f2Test, CancelledFormEndsWithABellAndSendsNothing) {
  env.keys.type("N");
  env.keys.keys({Esc});
  env.keys.type("\r");  // acknowledges the cancelled notice
  ScanPort& port = install_scan();
  f1f2('S');
  EXPECT_TRUE(port.tunes.empty());
  EXPECT_GE(env.speaker.bells(), 2);
  EXPECT_FALSE(env.exists("qvn.f1"));
}

// Guards against lower-case m opening manual tuning, or ENTER not going on from the next
// frequency.
TEST_F(F1f2Test, LowerCaseMAtTheHitPromptDoesNothing) {
  env.keys.type(forms("0145000", "0145100", "25"));
  ScanPort& port = install_scan(emitters({{1450250, 'N', 12000, 7}}));
  Operatore op;
  op.quando(kPrompt, "m\r");
  esc_at_request(port, 6);
  f1f2('S');
  EXPECT_EQ(op.eseguite(), 1u);
  EXPECT_EQ(port.tunes, (V{"T0145.000.0N", "T0145.025.0N", "T0145.050.0N", "T0145.075.0N",
                           "T0145.100.0N", "T0145.000.0N"}));
}

// Guards against the scan losing its place after manual tuning: it steps on from where the
// operator left the receiver.
TEST_F(F1f2Test, CapitalMTunesByHandAndTheScanGoesOnFromThere) {
  env.keys.type(forms("0145000", "0145100", "25"));
  ScanPort& port = install_scan(emitters({{1450250, 'N', 12000, 7}}));
  Operatore op;
  op.quando(kPrompt, "M")
      .quando("ESC per terminare, S step, M modo", std::vector<uint16_t>{platform::key_for_char('+'), Esc})
      .quando(kPrompt, "\r");
  port.on_request = [](ScanPort& p) {
    if (p.tunes.size() == 7) platform::inject_key(Esc);
  };
  f1f2('S');
  EXPECT_EQ(port.tunes, (V{"T0145.000.0N", "T0145.025.0N", "T0145.025.0N", "T0145.050.0N",
                           "T0145.075.0N", "T0145.100.0N", "T0145.000.0N"}));
}

// Guards against an arrow key's scan code (Right is 0x4D, "M") passing for a letter: at the
// warning it must not reach the F1 form, at the hit prompt it must not open manual tuning.
TEST_F(F1f2Test, ArrowKeysAreOneKey) {
  for (char variante : {'M', 'S'}) {
    SCOPED_TRACE(variante);
    if (variante == 'M') env.keys.keys({platform::key::Right});
    env.keys.type(forms("0145000", "0145100", "25"));
    ScanPort& port = install_scan(emitters({{1450250, 'N', 12000, 7}}));
    int bells_at_start = -1;
    port.on_request = [&](ScanPort& p) {
      if (p.requests == 1) bells_at_start = env.speaker.bells();
      if (p.requests == 6) platform::inject_key(Esc);
    };
    Operatore op;
    op.quando(kPrompt, std::vector<uint16_t>{platform::key::Right, platform::key::Enter});
    const int bells_before = env.speaker.bells();
    f1f2(variante);
    EXPECT_EQ(bells_at_start, bells_before) << "no form entry was asked twice";
    EXPECT_EQ(op.eseguite(), variante == 'S' ? 1u : 0u);
    EXPECT_EQ(port.tunes, (V{"T0145.000.0N", "T0145.025.0N", "T0145.050.0N", "T0145.075.0N",
                             "T0145.100.0N", "T0145.000.0N"}));
  }
}

}  // namespace
