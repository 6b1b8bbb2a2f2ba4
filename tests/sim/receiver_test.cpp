// The receiver engine: the protocol table, the level model and the injected faults.
#include "sim/receiver.h"

#include <gtest/gtest.h>

namespace {

uint64_t g_now = 0;

sim::BandPlan plan_of(const char* text) {
  auto r = sim::parse_band_plan(text);
  EXPECT_TRUE(r.errors.empty());
  return r.plan;
}

const char* kPlan =
    "145.5000 N 12000 N\n"
    "145.0250 N 12000 K 20 15\n"
    "98.9000  W 200000 M\n";

struct Rig {
  sim::Receiver rx;
  explicit Rig(sim::ReceiverOptions o = {}) : rx(plan_of(kPlan), [] { return g_now; }, o) {
    g_now = 0;
  }
  std::string send(const std::string& bytes) {
    std::string out;
    for (char c : bytes) out += rx.feed(static_cast<uint8_t>(c));
    return out;
  }
  std::string level(const std::string& cmd) { return send(cmd + "\r" + "Y\r"); }
};

TEST(Receiver, ProtocolTable) {
  // Guards against commands that are not exactly the protocol's being obeyed or answered.
  struct Row {
    const char* bytes;
    const char* reply;
  };
  const Row rows[] = {
      {"T0145.500.0N\rY\r", "N"},      // tune to the strong 2 m carrier, ask
      {"T0145.500.0N\r\nY\r\n", "N"},  // line feeds are dropped
      {"T0144.000.0N\rY\r", "%"},      // nothing there
      {"Y", ""},                       // no CR yet: no answer
      {"YY\r", ""},                    // not a level request
      {"y\r", ""},                     // lower case is not the request
      {"\r\r\r", ""},                  // empty messages
      {"T0145.500.0N", ""},            // incomplete command, then nothing
      {"\x01\xFF garbage\rY\r", "N"},  // garbage ignored, state unchanged
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bytes);
    Rig rig;
    EXPECT_EQ(rig.send(r.bytes), r.reply);
  }
}

TEST(Receiver, BadCommandStringsDoNotTune) {
  // Guards against a malformed or out-of-range command string moving the receiver.
  const char* bad[] = {
      "X0098.900.0W", "T0098,900.0W", "T0098.900,0W", "T0098.900.0Z", "T0098.9O0.0W",
      "T0098.900.0",  "T0098.900.0WW", "T0000.099.9W", "T2032.000.1W", "T9999.999.9W",
      "t0098.900.0W", " T0098.900.0W",
  };
  for (const char* c : bad) {
    SCOPED_TRACE(c);
    Rig rig;
    rig.send(std::string(c) + "\r");
    EXPECT_EQ(rig.rx.freq(), 1455000);
    EXPECT_EQ(rig.send("Y\r"), "N");
  }
  Rig rig;
  rig.send("R2032.000.0A\r");  // the top of the range is accepted
  EXPECT_EQ(rig.rx.freq(), 20320000);
  EXPECT_TRUE(rig.rx.attenuator());
  rig.send("T0000.100.0L\r");  // and the bottom
  EXPECT_EQ(rig.rx.freq(), 1000);
  EXPECT_EQ(rig.rx.mode(), 'L');
}

TEST(Receiver, LevelModel) {
  // Guards against the attenuator, the mode or the distance from the carrier not lowering the
  // level, and the wrong emitter winning.
  struct Row {
    const char* cmd;
    char level;
  };
  const Row rows[] = {
      {"T0145.500.0N", 'N'},  // centre
      {"R0145.500.0N", 'J'},  // attenuator: 4 steps down
      {"T0145.500.0A", 'H'},  // wrong mode: 6 steps
      {"T0145.500.0W", 'K'},  // wide FM on narrow FM: 3 steps
      {"R0145.500.0C", 'D'},  // both
      {"T0145.503.0N", 'J'},  // 3 kHz off a 12 kHz wide signal: 4 steps
      {"T0145.506.0N", 'F'},  // at the edge: 8 steps
      {"T0145.506.1N", '%'},  // beyond the edge
      {"T0098.900.0W", 'M'},
      {"T0098.900.0N", 'J'},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cmd);
    Rig rig;
    EXPECT_EQ(rig.level(r.cmd), std::string(1, r.level));
  }
}

TEST(Receiver, OnOffPatternFollowsTheClock) {
  // Guards against intermittent emitters ignoring the injected time.
  Rig rig;
  rig.send("T0145.025.0N\r");
  struct Row {
    uint64_t t;
    const char* reply;
  };
  const Row rows[] = {{0, "K"}, {19999, "K"}, {20000, "%"}, {34999, "%"}, {35000, "K"}, {70000, "K"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    g_now = r.t;
    EXPECT_EQ(rig.send("Y\r"), r.reply);
  }
}

TEST(Receiver, Faults) {
  // Guards against fault injection that does not behave as documented (tests of the
  // scanners rely on these exact sequences).
  struct Row {
    const char* name;
    sim::Faults faults;
    std::vector<std::string> replies;  // to four requests on the strong carrier
  };
  sim::Faults silent, stale, noise;
  silent.silent = true;
  stale.stale = true;
  noise.noise = true;
  const Row rows[] = {
      {"silent", silent, {"", "", "", ""}},
      {"stale", stale, {"", "N", "N", "%"}},
      {"noise", noise, {"\r\nN", "\r", "\r\n%", "\n"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    sim::ReceiverOptions o;
    o.faults = r.faults;
    Rig rig(o);
    std::vector<std::string> got;
    got.push_back(rig.level("T0145.500.0N"));
    got.push_back(rig.send("Y\r"));
    got.push_back(rig.level("T0144.000.0N"));
    got.push_back(rig.send("Y\r"));
    EXPECT_EQ(got, r.replies);
  }
  sim::ReceiverOptions o;
  o.faults.garbage = true;
  Rig rig(o);
  rig.send("T0145.500.0N\r");
  for (int i = 1; i <= 20; ++i) {
    SCOPED_TRACE(i);
    std::string rep = rig.send("Y\r");
    ASSERT_EQ(rep.size(), 1u);
    bool level = (rep[0] >= 'A' && rep[0] <= 'P') || rep[0] == '%';
    EXPECT_EQ(level, i % 2 == 1);
    if (level) {
      EXPECT_EQ(rep, "N");
    }
  }
}

TEST(Receiver, FixedLevel) {
  // Guards against --level being ignored where the plan has nothing.
  sim::ReceiverOptions o;
  o.fixed_level = 'C';
  Rig rig(o);
  EXPECT_EQ(rig.level("T0001.000.0A"), "C");
}

}  // namespace
