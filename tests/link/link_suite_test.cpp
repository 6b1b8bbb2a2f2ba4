// The link suite: qvnmain's functions that talk to the receiver, run the same way over the
// in-process simulator and over qvnsim on a pseudo-terminal with its line timing, at pacing
// delays 1, 2, 3 and 7 ms and once with every core busy, and over an SDR port on the
// simulated dongle. A carrier sits on 145.050 MHz and
// nowhere else: every hit, every stored line, every ON and OFF must be at its channel. Then
// the faults: the receiver killed and restarted, a device that floods bytes, a silent one.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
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
#include "qvnrigd/link_radio.h"
#include "tests/support/receiver_ways.h"
#include "tests/support/test_env.h"

namespace {

using platform::key::Enter;
using platform::key::Esc;
using ways::Way;

constexpr const char* kCarrier = "T0145.050.0N";
const sim::Emitter kSteady{1450500, 'N', 12000, 10};
// In-process time is virtual and free; on the pty it is real, so the limits are generous.
ways::Receiver with(sim::Emitter e) {
  ways::Receiver r;
  r.emitters = {e};
  return r;
}
uint64_t limit_ms(Way w) { return w == Way::in_process ? 60000 : 40000; }

struct Setting {
  Way way;
  int rit;
  bool busy;
  int reply_ms = 3;  // the receiver's own time to answer
};

void PrintTo(const Setting& s, std::ostream* os) {
  *os << ways::name(s.way) << ", Ritardo " << s.rit << (s.busy ? ", every core busy" : "");
  if (s.reply_ms != 3) *os << ", replies after " << s.reply_ms << " ms";
}

std::string setting_name(const ::testing::TestParamInfo<Setting>& i) {
  return std::string(ways::name(i.param.way)) + "_Ritardo" + std::to_string(i.param.rit) +
         (i.param.busy ? "_BusyCores" : "") +
         (i.param.reply_ms != 3 ? "_Reply" + std::to_string(i.param.reply_ms) + "ms" : "");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The frequency and pass of the scanner's row 5, "" and 0 before it shows.
struct Riga5 {
  std::string freq;
  int loop = 0;
};
Riga5 riga5(const TestEnv& env) {
  static const std::regex r(R"(FREQUENZA = (\S{12})\s+LOOP = (\d+))");
  std::smatch m;
  const std::string row = env.row(5);
  if (!std::regex_search(row, m, r)) return {};
  return {m[1], std::stoi(m[2])};
}

class Link : public ::testing::TestWithParam<Setting> {
 protected:
  TestEnv env;
  std::unique_ptr<ways::BusyCores> busy;
  std::unique_ptr<ways::ReceiverWay> rx;
  uint64_t start_ms = 0;
  bool timed_out = false;

  void start(ways::Receiver r, Way way, int rit, bool load = false) {
    if (load) busy = std::make_unique<ways::BusyCores>();
    rx = std::make_unique<ways::ReceiverWay>(way, std::move(r));
    ASSERT_EQ(rx->problem(), "");
    link_reset();
    rs232.rit = static_cast<int16_t>(rit);
    tuning = TuningState{};
    init_porta();
    start_ms = platform::now_ms();
  }
  void start(ways::Receiver r) { start(std::move(r), GetParam().way, GetParam().rit, GetParam().busy); }
  // Calls `look` at every key check; past the limit, ESC ends the function.
  void watch(std::function<void()> look) {
    platform::set_key_pump([this, look = std::move(look)] {
      if (platform::now_ms() - start_ms > limit_ms(rx->way())) {
        if (!timed_out) platform::inject_key(Esc);
        timed_out = true;
        return;
      }
      look();
    });
  }
  bool row25_has(const std::string& t) const { return env.row(25).find(t) != std::string::npos; }
  std::vector<std::string> stored() const {
    return env.exists("QVNTMP.TMP") ? lines_of(env.read("QVNTMP.TMP")) : std::vector<std::string>{};
  }
};

TEST_P(Link, ScannerStopsOnlyOnTheCarriersChannel) {
  // Guards against a level read for the previous channel: a stop on a channel beside the
  // carrier, or none on it.
  start(with(kSteady));
  env.keys.type("N01450000N\r0145100\rK25\r\r");
  std::vector<std::string> hits;
  bool at_prompt = false;
  watch([&] {
    const bool prompt = row25_has("ESC termina. ENTER continua. M sintonia manuale.");
    if (prompt && !at_prompt) {
      hits.push_back(riga5(env).freq);
      platform::inject_key(hits.size() < 3 ? Enter : Esc);
    }
    at_prompt = prompt;
  });
  f1f2('S');
  EXPECT_FALSE(timed_out);
  ASSERT_EQ(hits.size(), 3u);
  for (const std::string& h : hits) EXPECT_EQ(h, kCarrier);
}

TEST_P(Link, StoringScannerStoresTheCarrierOnlyAtItsChannelOncePerPass) {
  // Guards against lines stored for channels beside the carrier, and passes without a hit.
  start(with(kSteady));
  env.keys.type("\rN01450000N\r0145100\rK25\r\r");
  watch([&] {
    if (riga5(env).loop >= 5) platform::inject_key(Esc);  // four passes done
  });
  f1f2('M');
  EXPECT_FALSE(timed_out);
  const auto lines = stored();
  EXPECT_GE(lines.size(), 4u);
  for (const std::string& l : lines) EXPECT_EQ(l.substr(0, 12), kCarrier) << l;
}

TEST_P(Link, MonitorRecordsEachOnAndOff) {
  // Guards against an ON or OFF missed or doubled, or recorded for another channel.
  sim::Emitter blinking = kSteady;
  blinking.on_ms = blinking.off_ms = 3000;
  start(with(blinking));
  env.keys.type("\rN01450500N\r1\r\r");
  watch([&] {
    if (stored().size() >= 3) platform::inject_key(Esc);
  });
  sing_freq();
  EXPECT_FALSE(timed_out);
  const auto lines = stored();
  ASSERT_GE(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(lines[i].substr(0, 12), kCarrier);
    const bool on = lines[i].find("   ON") != std::string::npos;
    const bool off = lines[i].find("   OFF") != std::string::npos;
    EXPECT_NE(on, off);
    if (i > 0) {
      EXPECT_NE(on, lines[i - 1].find("   ON") != std::string::npos) << "not alternating";
    }
  }
}

TEST_P(Link, DatabaseScanStopsOnlyAtTheCarriersRecord) {
  // Guards against a hit on the records beside the carrier's.
  start(with(kSteady));
  env.write("scan.db", "0\r\nT0145.000.0N  UNO\r\nT0145.050.0N  DUE\r\nT0145.100.0N  TRE\r\n");
  env.keys.type("scan.db\r");
  std::vector<std::string> hits;
  bool at_prompt = false;
  watch([&] {
    const bool prompt = row25_has("ESC termina,  ENTER continua,  M manuale");
    if (prompt && !at_prompt) {
      hits.push_back(env.text(2, 10, 20));
      platform::inject_key(hits.size() < 3 ? Enter : Esc);
    }
    at_prompt = prompt;
  });
  scan_db();
  EXPECT_FALSE(timed_out);
  ASSERT_EQ(hits.size(), 3u);
  for (const std::string& h : hits) EXPECT_EQ(h.substr(0, 18), "T0145.050.0N  DUE ") << h;
}

INSTANTIATE_TEST_SUITE_P(Ways, Link,
                         ::testing::Values(Setting{Way::in_process, 1, false}, Setting{Way::in_process, 2, false},
                                           Setting{Way::in_process, 3, false}, Setting{Way::in_process, 7, false},
                                           Setting{Way::in_process, 1, true}, Setting{Way::pty, 1, false},
                                           Setting{Way::pty, 2, false}, Setting{Way::pty, 3, false},
                                           Setting{Way::pty, 7, false}, Setting{Way::pty, 1, true},
                                           Setting{Way::sdr, 1, false}, Setting{Way::sdr, 1, true}),
                         setting_name);

// The receiver's log over the ways that carry the byte protocol (an SDR port measures a
// scan's channels without tuning each).
class FirstTuning : public Link {};

TEST_P(FirstTuning, StoringScannerSendsItOnce) {
  // Guards against the first tuning after the port is opened sent again before the first
  // level, as after a broken line: twice in the receiver's log.
  start(with(kSteady));
  env.keys.type("\rN01450000N\r0145100\rK25\r\r");
  watch([&] {
    if (riga5(env).loop >= 2) platform::inject_key(Esc);
  });
  f1f2('M');
  EXPECT_FALSE(timed_out);
  std::vector<std::string> tunings;
  for (const std::string& m : rx->messages())
    if (m.size() == 12) tunings.push_back(m);
  ASSERT_GE(tunings.size(), 2u);
  EXPECT_EQ(tunings[0], "T0145.000.0N");
  EXPECT_EQ(tunings[1], "T0145.025.0N");
}

INSTANTIATE_TEST_SUITE_P(Ways, FirstTuning,
                         ::testing::Values(Setting{Way::in_process, 1, false}, Setting{Way::in_process, 7, false},
                                           Setting{Way::pty, 1, false}, Setting{Way::pty, 7, false}),
                         setting_name);

// A receiver slower than the link's first reply window (40 ms beyond the line's time), up to
// a second, with a carrier on every second 25 kHz channel from 145.000 MHz: the link waits
// for each late reply before it asks anything new and learns the receiver's time from it, so
// no function ever takes a level for another channel, from the first request on. On the pty
// the slow rows scan a few channels only.
class ReplyTime : public Link {
 protected:
  static constexpr int32_t kFirst = 1450000, kStep = 250;  // counts of 100 Hz
  void SetUp() override {
    ways::Receiver r;
    for (int k = 0; k < 9; k += 2) r.emitters.push_back({kFirst + k * kStep, 'N', 12000, 10});
    r.reply_delay_ms = GetParam().reply_ms;
    start(r, GetParam().way, GetParam().rit, GetParam().busy);
  }
  // Channels scanned: all nine in-process, fewer on the pty the slower the receiver.
  int channels() const {
    if (GetParam().way == Way::in_process) return 9;
    return GetParam().reply_ms >= 500 ? 3 : 5;
  }
  static std::string command(int k) {
    char c[32];
    const int32_t f = kFirst + k * kStep;
    std::snprintf(c, sizeof c, "T%04d.%03d.%dN", f / 10000, f / 10 % 1000, f % 10);
    return c;
  }
  static bool carrier(const std::string& cmd) {
    for (int k = 0; k < 9; k += 2)
      if (cmd == command(k)) return true;
    return false;
  }
  // The scanners' forms: F1 145.000, F2 the last channel, 25 kHz.
  std::string range() const { return "N01450000N\r" + command(channels() - 1).substr(1, 8).erase(4, 1) + "\rK25\r\r"; }
  // Longer than the slowest row needs: the learning, and two passes of a second a channel.
  uint64_t patience_ms() const { return 10000 + static_cast<uint64_t>(channels()) * 3 * (GetParam().reply_ms + 200); }
  void watch_slow(std::function<void()> look) {
    platform::set_key_pump([this, look = std::move(look)] {
      if (platform::now_ms() - start_ms > patience_ms()) {
        if (!timed_out) platform::inject_key(Esc);
        timed_out = true;
        return;
      }
      look();
    });
  }
};

TEST_P(ReplyTime, ScannerStopsOnlyOnCarriers) {
  // Guards against a late reply taken for the next request: a stop on an empty channel.
  env.keys.type(range());
  std::vector<std::string> hits;
  bool at_prompt = false;
  watch_slow([&] {
    const bool prompt = row25_has("ESC termina. ENTER continua. M sintonia manuale.");
    if (prompt && !at_prompt) {
      hits.push_back(riga5(env).freq);
      platform::inject_key(hits.size() < 3 ? Enter : Esc);
    }
    at_prompt = prompt;
  });
  f1f2('S');
  EXPECT_FALSE(timed_out);
  ASSERT_EQ(hits.size(), 3u);
  for (const std::string& h : hits) EXPECT_TRUE(carrier(h)) << h;
}

TEST_P(ReplyTime, StoringScannerStoresOnlyCarriersAndEveryOneEachPass) {
  // Guards against hits stored at empty channels, and carriers missed while the link learns.
  env.keys.type("\r" + range());
  watch_slow([&] {
    if (riga5(env).loop >= 3) platform::inject_key(Esc);  // two passes done
  });
  f1f2('M');
  EXPECT_FALSE(timed_out);
  const auto lines = stored();
  EXPECT_GE(lines.size(), static_cast<size_t>((channels() + 1) / 2) * 2);
  for (const std::string& l : lines) EXPECT_TRUE(carrier(l.substr(0, 12))) << l;
}

TEST_P(ReplyTime, DatabaseScanStopsOnlyAtCarriers) {
  // Guards against a stop at a record whose channel is empty.
  std::string db = "0\r\n";
  for (int k = 0; k < channels(); ++k) db += command(k) + "  CANALE " + std::to_string(k) + "\r\n";
  env.write("scan.db", db);
  env.keys.type("scan.db\r");
  std::vector<std::string> hits;
  bool at_prompt = false;
  watch_slow([&] {
    const bool prompt = row25_has("ESC termina,  ENTER continua,  M manuale");
    if (prompt && !at_prompt) {
      hits.push_back(env.text(2, 10, 12));
      platform::inject_key(hits.size() < 3 ? Enter : Esc);
    }
    at_prompt = prompt;
  });
  scan_db();
  EXPECT_FALSE(timed_out);
  ASSERT_EQ(hits.size(), 3u);
  for (const std::string& h : hits) EXPECT_TRUE(carrier(h)) << h;
}

TEST_P(ReplyTime, QvnrigdLevelsAreForTheirOwnFrequency) {
  // Guards against l STRENGTH answering the previous frequency: each tuning then its level,
  // carrier and empty channel in turn, through qvnrigd's link radio.
  qvnrigd::LinkRadio radio;
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < channels(); ++k) {
      SCOPED_TRACE(command(k));
      radio.tune(command(k));
      int16_t level = qvnrigd::kNoReply;
      for (int tries = 0; tries < 5 && level == qvnrigd::kNoReply; ++tries) level = radio.level();
      EXPECT_EQ(level, carrier(command(k)) ? 'K' : '%');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReplyTime,
    ::testing::Values(Setting{Way::in_process, 1, false, 80}, Setting{Way::in_process, 1, false, 150},
                      Setting{Way::in_process, 3, false, 300}, Setting{Way::in_process, 7, false, 500},
                      Setting{Way::in_process, 1, false, 1000}, Setting{Way::pty, 1, true, 80},
                      Setting{Way::pty, 1, false, 150}, Setting{Way::pty, 3, false, 300},
                      Setting{Way::pty, 7, false, 500}, Setting{Way::pty, 1, false, 1000}),
    setting_name);

// The faults, over both ways at the usual delay.
class LinkFault : public Link {};

TEST_P(LinkFault, KilledReceiverIsSaidNothingIsStoredAndARestartedOneIsReachedAgain) {
  // Guards against a dead line read as a level (lines stored, one per channel), no word of it,
  // and a line that stays dead once the receiver is back.
  start(with(kSteady), GetParam().way, 7);
  env.keys.type("\rN01450000N\r0145100\rK25\r\r");
  enum { scanning, killed, said, restarted } phase = scanning;
  size_t at_kill = 0;
  uint64_t said_at = 0;
  bool said_seen = false, stored_while_dead = false;
  watch([&] {
    const size_t n = stored().size();
    switch (phase) {
      case scanning:
        if (n >= 1) {
          rx->kill();
          at_kill = n;
          phase = killed;
        }
        break;
      case killed:
        // A line whose request went out before the kill may still be stored.
        if (row25_has("interrotta")) {
          said_seen = true;
          said_at = platform::now_ms();
          at_kill = n;
          phase = said;
        }
        break;
      case said:
        stored_while_dead |= n != at_kill;
        if (platform::now_ms() - said_at >= 2000) {
          rx->restart();
          phase = restarted;
        }
        break;
      case restarted:
        if (!row25_has("interrotta") && n >= at_kill + 2) platform::inject_key(Esc);
        break;
    }
  });
  f1f2('M');
  EXPECT_FALSE(timed_out);
  EXPECT_TRUE(said_seen);
  EXPECT_FALSE(stored_while_dead);
  EXPECT_EQ(phase, restarted);
  const auto lines = stored();
  EXPECT_GE(lines.size(), at_kill + 2);
  for (const std::string& l : lines) EXPECT_EQ(l.substr(0, 12), kCarrier) << l;
}

struct Function {
  const char* name;
  const char* keys;  // the forms before it runs
  std::function<void()> run;
};
const Function kFunctions[] = {
    {"range scanner S", "N01450000N\r0145100\rK25\r\r", [] { f1f2('S'); }},
    {"range scanner M", "\rN01450000N\r0145100\rK25\r\r", [] { f1f2('M'); }},
    {"monitor", "\rN01450500N\r1\r\r", sing_freq},
    {"database scan", "scan.db\r", scan_db},
    {"meter", "", smitter},
    {"manual tuning", "N145\r0500N\rK25\r\r", [] { s_man(); }},
};

enum class Line { flooding, silent, dead };
const char* line_name(Line l) { return l == Line::flooding ? "flooding" : l == Line::silent ? "silent" : "dead"; }

TEST_P(LinkFault, EscEndsEveryFunctionAtOnceAndNothingIsStoredWhateverTheLineDoes) {
  // Guards against a loop held by a flooding device, a wait without end for a silent
  // receiver or a dead line, a line stored from any of them, and a silent receiver that
  // looks like no signal (row 25 says it after about a second).
  const Way way = GetParam().way;
  // Within 0.2 s in-process (virtual time, counted); on the pty real time on a loaded machine.
  const uint64_t bound_ms = way == Way::in_process ? 200 : 2000;
  for (Line line : {Line::flooding, Line::silent, Line::dead}) {
    for (const Function& f : kFunctions) {
      SCOPED_TRACE(std::string(f.name) + ", line " + line_name(line));
      TestEnv env;
      ways::Receiver r = with(kSteady);
      r.faults.silent = line == Line::silent;
      r.flood = line == Line::flooding;
      ways::ReceiverWay rx(way, r);
      ASSERT_EQ(rx.problem(), "");
      env.write("scan.db", "0\r\nT0145.000.0N  UNO\r\nT0145.050.0N  DUE\r\n");
      link_reset();
      tuning = TuningState{};
      init_porta();
      if (line == Line::dead) rx.kill();
      env.keys.type(f.keys);
      const uint64_t t0 = platform::now_ms();
      uint64_t esc_at = 0;
      std::string row25_at_esc;
      // ESC 1.5 s in; for a silent receiver once row 25 says so (5 s at most, a loaded machine).
      auto due = [&] {
        const uint64_t since = platform::now_ms() - t0;
        if (line != Line::silent) return since >= 1500;
        return since >= 5000 || (since >= 1500 && env.row(25).find("non risponde") != std::string::npos);
      };
      platform::set_key_pump([&] {
        if (!esc_at && env.keys.remaining() == 0 && due()) {
          esc_at = platform::now_ms();
          row25_at_esc = env.row(25);
          platform::inject_key(Esc);
        }
      });
      try {
        f.run();
      } catch (const platform::ScriptExhausted& e) {
        ADD_FAILURE() << "ESC did not end the function: " << e.what();
      }
      platform::set_key_pump(nullptr);
      ASSERT_NE(esc_at, 0u);
      EXPECT_LE(platform::now_ms() - esc_at, bound_ms);
      EXPECT_EQ(row25_at_esc.find("il ricevitore non risponde") != std::string::npos, line == Line::silent)
          << row25_at_esc;
      EXPECT_TRUE(!env.exists("QVNTMP.TMP") || env.read("QVNTMP.TMP").empty())
          << env.read("QVNTMP.TMP");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, LinkFault,
                         ::testing::Values(Setting{Way::in_process, 7, false}, Setting{Way::pty, 7, false}),
                         [](const ::testing::TestParamInfo<Setting>& i) { return std::string(ways::name(i.param.way)); });

}  // namespace
