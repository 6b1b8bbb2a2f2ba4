// The single-frequency monitor on the virtual clock: when ON and OFF are recorded, what the
// delay filters out, the keys that keep the monitoring state, midnight and ESC in the wait.
#include "qvnmain/sfrq.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "tests/qvnmain/scan_port.h"
#include "tests/support/test_env.h"

namespace {

using platform::key::Esc;
using V = std::vector<std::string>;

// Warning, frequency form (145.500.0 narrow FM, attenuator off), delay form.
std::string start_keys(int rit) { return "\rN01455000N\r" + std::to_string(rit) + "\r\r"; }

sim::SimOptions level(char c) { return fixed_level(c); }

// 145.500.0 narrow FM, on for on_s seconds and off for off_s, from time 0.
sim::SimOptions pattern(uint32_t on_s, uint32_t off_s) {
  return with_plan({{1455000, 'N', 12000, 7, on_s * 1000, off_s * 1000}});
}

// The ON/OFF marks of a QVNTMP.TMP text, in order.
V marks_of(const std::string& text) {
  V out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l.substr(l.rfind(' ') + 1));
  }
  return out;
}

struct SfrqTest : ::testing::Test {
  TestEnv env;
  SfrqTest() {
    link_reset();
    tuning = TuningState{};
  }
  V marks() const { return marks_of(env.read("QVNTMP.TMP")); }
  void run(int rit, uint64_t esc_at_ms) {
    env.keys.type(start_keys(rit));
    env.keys.key_at(esc_at_ms, Esc);
    sing_freq();
  }
};

// Guards against recording before the delay, recording twice, or a missing bell.
TEST_F(SfrqTest, SteadySignalGivesOneOnAfterTheDelay) {
  install_scan(level('H'));
  run(5, 20000);
  EXPECT_EQ(marks(), V{"ON"});
  ASSERT_EQ(env.speaker.bells(), 1);
  uint64_t at = 0;
  for (const auto& e : env.speaker.events)
    if (e.hz == -1) at = e.at_ms;
  EXPECT_GE(at, 5000u);
  EXPECT_LT(at, 6000u);
  const std::regex riga(R"(T0145\.500\.0N  DATA 5-3-1994  ORA 14:07:1\d    ON\r?)");
  std::string l = env.read("QVNTMP.TMP");
  EXPECT_TRUE(std::regex_match(l.substr(0, l.find('\n')), riga)) << l;
  EXPECT_NE(env.row(18).find("Segnale ON ...."), std::string::npos);
}

// The evaluation table against signals in time, with RIT 5.
TEST(SfrqTable, OnOffRecordsFollowTheDelay) {
  struct Caso {
    const char* nome;
    sim::SimOptions opt;
    uint64_t esc_ms;
    V attese;
  } casi[] = {
      {"a 3-second drop after ON gives no record", pattern(10, 3), 28000, {"ON"}},
      {"5 seconds of silence after ON give OFF", pattern(10, 6), 17000, {"ON", "OFF"}},
      {"no signal from the start: the first record is OFF", level('%'), 7000, {"OFF"}},
      {"alternation faster than the delay gives nothing", pattern(2, 2), 20000, {}},
  };
  for (Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    TestEnv env;
    link_reset();
    install_scan(c.opt);
    env.keys.type(start_keys(5));
    env.keys.key_at(c.esc_ms, Esc);
    sing_freq();
    EXPECT_EQ(marks_of(env.read("QVNTMP.TMP")), c.attese);
  }
}

// Guards against indeterminate replies letting a run go on: each "A" restarts the timer.
TEST_F(SfrqTest, RunOfAKeepsTheElapsedTimeAtZero) {
  ScanPort& port = install_scan(level('A'));
  for (int i = 0; i < 60; ++i) port.script.push_back('H');
  std::string during;
  port.on_request = [&](ScanPort& p) {
    if (p.requests == 55) during = env.text(40, 14, 23);
  };
  run(10, 8000);
  EXPECT_NE(during, " Ritardo Attuale = 000 ") << "the signal run was being measured";
  EXPECT_EQ(env.text(40, 14, 23), " Ritardo Attuale = 000 ");
  EXPECT_FALSE(env.exists("QVNTMP.TMP"));
}

// Guards against M and A losing the run in progress or not reaching the receiver.
TEST_F(SfrqTest, ModeAndAttenuatorKeysKeepTheMonitoringState) {
  ScanPort& port = install_scan(level('H'));
  env.keys.type(start_keys(5));
  env.keys.key_at(2000, 'm').key_at(2000, platform::key_for_char('L')).key_at(2000, platform::key::Enter);
  env.keys.key_at(3000, 'a').key_at(3000, platform::key_for_char('S')).key_at(3000, platform::key::Enter);
  env.keys.key_at(9000, Esc);
  sing_freq();
  EXPECT_EQ(port.tunes, (V{"T0145.500.0N", "T0145.500.0L", "R0145.500.0L"}));
  std::string l = env.read("QVNTMP.TMP");
  EXPECT_EQ(l.substr(0, 12), "R0145.500.0L");
  EXPECT_EQ(marks(), V{"ON"});
}

// Guards against a run that spans midnight never reaching the delay.
TEST_F(SfrqTest, RunAcrossMidnightIsMeasured) {
  platform::set_clock(std::make_unique<platform::VirtualClock>(1994, 3, 5, 23, 59, 58));
  install_scan(level('H'));
  run(5, 15000);
  EXPECT_EQ(marks(), V{"ON"});
  // The run started at 23:59:58: five seconds later, not at the first reading past midnight.
  EXPECT_TRUE(std::regex_search(env.read("QVNTMP.TMP"), std::regex("DATA 6-3-1994  ORA 00:00:0[34] ")))
      << env.read("QVNTMP.TMP");
}

}  // namespace

namespace {

// A tick count that now and then reads a little behind the previous reading, as a wall clock
// adjusted back does.
struct JitteryClock : platform::VirtualClock {
  uint32_t ticks() override {
    const uint32_t t = VirtualClock::ticks();
    return (++reads_ % 3 == 0 && t > 9) ? t - 9 : t;
  }
  int reads_ = 0;
};

// Guards against a tick count a moment behind the run's start passing for midnight and
// recording ON at once.
TEST(SfrqClock, TicksSteppingBackAreNotMidnight) {
  TestEnv env;
  link_reset();
  tuning = TuningState{};
  platform::set_clock(std::make_unique<JitteryClock>());
  install_scan(fixed_level('H'));
  env.keys.type(start_keys(5));
  env.keys.key_at(3000, Esc);
  sing_freq();
  EXPECT_FALSE(env.exists("QVNTMP.TMP")) << env.read("QVNTMP.TMP");
  EXPECT_EQ(env.speaker.bells(), 0);
}

// Guards against an arrow key's scan code (Right is 0x4D, "M") opening the mode form.
TEST(SfrqKeys, ArrowKeysAreOneKey) {
  TestEnv env;
  link_reset();
  tuning = TuningState{};
  ScanPort& port = install_scan(fixed_level('%'));
  env.keys.keys({platform::key::Right});  // at the warning: goes on, as any other key
  env.keys.type(start_keys(5).substr(1));
  env.keys.key_at(2000, platform::key::Right).key_at(3000, Esc);
  sing_freq();
  EXPECT_EQ(port.tunes, (V{"T0145.500.0N", "T0145.500.0N"}));
  EXPECT_EQ(env.speaker.bells(), 0) << "no entry of the forms was asked twice";
  EXPECT_EQ(env.keys.remaining(), 0u);
}

}  // namespace
