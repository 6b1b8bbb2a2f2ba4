// A receiver that misbehaves or goes away during the analyzer's sweep: the plot stays on the
// graphics screen, ESC ends the program from whatever wait it is in, and the sweep's files
// are whole. "Gone" answers for 5 s and then never again. A full disk or a read-only folder
// (a small tmpfs of the test's own) when the sweep's files are written: a message on the
// plot, the files of the last sweep as they were.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/graphics/graphics.h"
#include "platform/terminal/keyboard.h"
#include "qvnanl/anl.h"
#include "sim/sim_port.h"
#include "tests/faults/small_disk.h"
#include "tests/support/test_env.h"

namespace {

using platform::key::Esc;

constexpr uint64_t kGoneAt = 5000;  // virtual ms
constexpr uint64_t kEscAt = 20000;

struct Fault {
  const char* name;
  sim::Faults faults;
  bool gone;
};

TEST(AnalyzerFaults, TheSweepKeepsItsPlotAndEndsOnEsc) {
  const Fault kFaults[] = {
      {"gone", {}, true},
      {"silent", {.silent = true}, false},
      {"garbage", {.garbage = true}, false},
      {"noise", {.noise = true}, false},
      {"stale", {.stale = true}, false},
  };
  for (const Fault& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    TestEnv env;
    platform::set_graphics_backend(std::make_unique<platform::FramebufferOnly>());
    sim::SimOptions opt;
    opt.plan = sim::BandPlan{{{1455000, 'N', 12000, 9}}};
    opt.receiver.faults = fault.faults;
    sim::SimPort& port = sim::install_sim(0, opt);
    // 145.000.0 MHz narrow FM by 25 kHz, attenuator off, 100 samples; ESC later.
    env.keys.type("0145\r000\r0\rN\rK\r025\rN\r\r").key_at(kEscAt, Esc);

    bool gone = false, seen = false, open_at_esc = false;
    platform::set_key_pump([&] {
      uint64_t now = platform::clock().now_ms();
      if (fault.gone && !gone && now >= kGoneAt) {
        gone = true;
        port.receiver().options().faults.silent = true;
      }
      if (!seen && now >= kEscAt - 10) {
        seen = true;
        open_at_esc = platform::graphics().is_open();
      }
    });
    std::vector<std::string> args = {"qvnanl", "0", "1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    int rc = -1;
    try {
      rc = qvnanl_run(static_cast<int>(argv.size()), argv.data());
    } catch (const platform::ScriptExhausted& e) {
      ADD_FAILURE() << "ESC did not end the analyzer: " << e.what();
    }
    platform::set_key_pump(nullptr);

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(open_at_esc) << "the graphics screen was gone before ESC";
    EXPECT_FALSE(platform::graphics().is_open());
    EXPECT_EQ(env.keys.remaining(), 0u);
    if (env.exists("qvnanl.csv")) {  // a sweep finished: the header, one whole line per column
      const std::regex column(R"(\d{1,4}\.\d{4},\d{1,2})");
      std::istringstream in(env.read("qvnanl.csv"));
      std::string l;
      ASSERT_TRUE(std::getline(in, l));
      EXPECT_EQ(l, "MHz,livello\r");
      int n = 0;
      for (; std::getline(in, l); ++n) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        EXPECT_TRUE(std::regex_match(l, column)) << l;
      }
      EXPECT_EQ(n, 101);
    }
    platform::set_graphics_backend(std::make_unique<platform::FramebufferOnly>());
  }
}

// Guards against a sweep file cut by a full disk, an old one lost, or a failure unsaid.
TEST(AnalyzerFaults, SweepFilesThatCannotBeWrittenAreReportedAndTheOldOnesKept) {
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "full");
    TestEnv env;
    SmallDisk disk(env.dir, 64 * 1024);
    if (!disk.ok()) GTEST_SKIP() << "no private tmpfs here (needs mount rights or user namespaces)";
    platform::set_graphics_backend(std::make_unique<platform::FramebufferOnly>());
    sim::install_sim(0);
    env.write("qvnanl.png", "old png");
    env.write("qvnanl.csv", "145.0000,1\r\n");
    if (read_only) disk.read_only();
    else disk.fill();
    std::string row22;
    platform::set_key_pump([&] {
      if (env.row(25).find("ESC esci. C cursore. ENTER ripeti.") != std::string::npos && row22.empty()) {
        row22 = env.row(22);
        platform::inject_key(Esc);
      }
    });
    env.keys.type("0145\r000\r0\rN\rK\r025\rN\r\r");
    std::vector<std::string> args = {"qvnanl", "0", "1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(qvnanl_run(static_cast<int>(argv.size()), argv.data()), 0);
    platform::set_key_pump(nullptr);
    EXPECT_NE(row22.find("qvnanl.png non scritto"), std::string::npos) << row22;
    EXPECT_NE(row22.find("qvnanl.csv non scritto"), std::string::npos) << row22;
    EXPECT_EQ(env.read("qvnanl.png"), "old png");
    EXPECT_EQ(env.read("qvnanl.csv"), "145.0000,1\r\n");
    EXPECT_EQ(disk.names(), (std::vector<std::string>{"qvnanl.csv", "qvnanl.png"}));
    platform::set_graphics_backend(std::make_unique<platform::FramebufferOnly>());
  }
}

}  // namespace
