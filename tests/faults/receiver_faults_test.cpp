// A receiver that misbehaves or goes away under every qvnmain function that talks to it: the
// function keeps its screen, ESC ends it from whatever wait it is in, and QVNTMP.TMP keeps
// every line it had, each whole. "Gone" is a receiver that answers for 5 s and then never
// again, as when it is switched off: every later request gets no reply.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "qvnmain/sdb.h"
#include "qvnmain/sfrq.h"
#include "qvnmain/sman.h"
#include "qvnmain/smt.h"
#include "sim/sim_port.h"
#include "tests/support/test_env.h"

namespace {

using platform::key::Esc;

// Virtual time lets the filling of the forms come first, so the receiver goes while the function
// is already at work.
constexpr uint64_t kGoneAt = 5000;  // virtual ms
// 15 s after kGoneAt, so a function whose receiver has gone must live through 15 s of unanswered
// requests before ESC arrives.
constexpr uint64_t kEscAt = 20000;

struct Fault {
  const char* name;
  sim::Faults faults;
  // The run starts with `faults` as given, and the key pump turns `silent` on at kGoneAt. "silent"
  // in the table differs in that not even the first request is answered.
  bool gone;
};

const Fault kFaults[] = {
    {"gone", {}, true},
    {"silent", {.silent = true}, false},
    {"garbage", {.garbage = true}, false},
    {"noise", {.noise = true}, false},
    {"stale", {.stale = true}, false},
    {"all spoiling faults", {.garbage = true, .noise = true, .stale = true}, false},
};

struct Function {
  const char* name;
  const char* keys;  // the forms before the function runs
  std::function<void()> run;
  int title_row;
  const char* title;
  const char* help;   // row 25 while it runs
  bool signal;        // a steady station on 145.050.0 (else nothing anywhere)
};

const Function kFunctions[] = {
    {"range scanner S", "N01450000N\r0145100\rK25\r\r", [] { f1f2('S'); }, 1,
     " SCANNER da F1 a F2 ", "ESC per terminare", false},
    {"range scanner M", "\rN01450000N\r0145100\rK25\r\r", [] { f1f2('M'); }, 1,
     " SCANNER da F1 a F2 e memorizza ", "ESC per terminare", true},
    {"monitor", "\rN01450500N\r3\r\r", sing_freq, 1, " MONITORIZZA singola Frequenza ",
     "ESC per terminare, M modo, A attenuatore, R ritrdo.", true},
    {"database scan", "scan.db\r", scan_db, 1, " Scansione Data_Base ", " ESC per terminare. ",
     false},
    {"meter", "", smitter, 13, "SEGNALE", "< ESC >  per terminare", true},
    {"manual tuning", "N145\r5000N\rK25\r\r", [] { s_man(); }, 25, "ESC per terminare",
     "ESC per terminare", true},
};

// getline drops the LF but keeps the CR, which is why the pattern for a whole line ends in \r.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Runs each function against each fault, 6 x 6 = 36 runs, with a new environment and simulator for
// each.
TEST(ReceiverFaults, EveryFunctionKeepsItsScreenEndsOnEscAndKeepsItsLines) {
  const std::regex whole(
      R"(T0145\.\d{3}\.0N  DATA \d{1,2}-\d{1,2}-\d{4}  ORA \d\d:\d\d:\d\d (   ON|   OFF)?\r)");
  for (const Function& f : kFunctions) {
    for (const Fault& fault : kFaults) {
      SCOPED_TRACE(std::string(f.name) + ", receiver " + fault.name);
      TestEnv env;
      // The link and `tuning` outlive a run, so both are reset or one pair would start from what
      // the last one left.
      link_reset();
      tuning = TuningState{};
      env.write("scan.db", "0\r\nT0145.000.0N  UNO\r\nT0145.050.0N  DUE\r\n");
      sim::SimOptions opt;
      // The plan must be set before `opt.plan->` is used below; left empty, it is a band without
      // stations.
      opt.plan = sim::BandPlan{};
      if (f.signal) opt.plan->emitters.push_back({1450500, 'N', 12000, 9});
      opt.receiver.faults = fault.faults;
      sim::SimPort& port = sim::install_sim(0, opt);
      env.keys.type(f.keys).key_at(kEscAt, Esc);

      std::string stored_when_gone, title_at_esc, help_at_esc;
      bool gone = false, seen = false;
      // The pump captures locals of this iteration by reference, so it has to be removed before
      // they go out of scope.
      platform::set_key_pump([&] {
        uint64_t now = platform::clock().now_ms();
        if (fault.gone && !gone && now >= kGoneAt) {
          gone = true;
          port.receiver().options().faults.silent = true;
          if (env.exists("QVNTMP.TMP")) stored_when_gone = env.read("QVNTMP.TMP");
        }
        // Samples the screen once, at the first pump call from 19990 ms on, while the function
        // should still be waiting and before ESC can change what is shown.
        if (!seen && now >= kEscAt - 10) {
          seen = true;
          title_at_esc = env.row(f.title_row);
          help_at_esc = env.row(25);
        }
      });
      try {
        f.run();
      } catch (const platform::ScriptExhausted& e) {
        ADD_FAILURE() << "ESC did not end the function: " << e.what();
      }
      platform::set_key_pump(nullptr);

      EXPECT_TRUE(seen);
      EXPECT_NE(title_at_esc.find(f.title), std::string::npos) << title_at_esc;
      EXPECT_NE(help_at_esc.find(f.help), std::string::npos) << help_at_esc;
      EXPECT_EQ(env.keys.remaining(), 0u);
      if (env.exists("QVNTMP.TMP")) {
        std::string text = env.read("QVNTMP.TMP");
        // The earlier content must be a prefix of the final one: appending passes, truncating or
        // rewriting fails. Without a snapshot the prefix is empty and this holds trivially.
        EXPECT_EQ(text.compare(0, stored_when_gone.size(), stored_when_gone), 0)
            << "lines stored before the receiver went were lost";
        for (const std::string& l : lines_of(text)) EXPECT_TRUE(std::regex_match(l, whole)) << l;
        // lines_of cannot show whether the last line had its LF, so that is checked here.
        EXPECT_EQ(text.back(), '\n');
      }
      EXPECT_EQ(env.read("scan.db"), "0\r\nT0145.000.0N  UNO\r\nT0145.050.0N  DUE\r\n");
    }
  }
}

}  // namespace
