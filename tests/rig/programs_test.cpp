// qvnmain's functions with a radio through Hamlib, one suite run twice: Hamlib's dummy rig
// in-process ("hamlib:1") and a real rigctld serving it ("rigctld:127.x.y.z:PORT"). After
// every level reading the rig is asked, through Hamlib's API, what it is tuned to; rigctld's
// rig is also read back by a separate rigctl. Then a rig that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "platform/serial/serial.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "qvnmain/main.h"
#include "qvnmain/sman.h"
#include "rig/device_name.h"
#include "rig/hamlib_radio.h"
#include "rig/rig_port.h"
#include "tests/rig/read_back.h"
#include "tests/rig/rigctld.h"
#include "tests/support/test_env.h"

namespace {

using platform::kNoReply;
namespace key = platform::key;

enum class Via { in_process, rigctld };
void PrintTo(Via v, std::ostream* os) { *os << (v == Via::in_process ? "hamlib:1" : "rigctld"); }

struct RigProgram : ::testing::TestWithParam<Via> {
  // Declared before the test world, so they outlive the port that TestEnv takes down.
  ReadBacks log;
  std::unique_ptr<Rigctld> server;
  TestEnv env;
  Probe* probe = nullptr;
  std::string device = "hamlib:1";

  void SetUp() override {
    link_reset();
    tuning = TuningState{};
    if (GetParam() == Via::rigctld) {
      if (!Rigctld::installed()) GTEST_SKIP() << "rigctld is not installed (libhamlib-utils)";
      server = std::make_unique<Rigctld>();
      ASSERT_TRUE(server->running()) << "rigctld did not start";
      device = server->device();
    }
    radio::RigAddress a;
    std::string why;
    ASSERT_TRUE(radio::parse_device_name(device, a, why)) << why;
    auto port = std::make_unique<Probe>(
        std::make_unique<radio::RigPort>(0, device, std::make_unique<ReadBackRadio>(a, log)));
    probe = port.get();
    platform::set_serial_port(0, std::move(port));
    init_porta();  // with row 25 watching the line
    ASSERT_EQ(platform::serial_port(0).error(), "");
  }

  std::vector<State> states() {
    std::lock_guard<std::mutex> lk(log.mu);
    return log.states;
  }
  // The frequencies the rig was on at its readings, each run of one frequency once.
  std::vector<freq_t> frequencies() { return runs_of(states()); }
};

// The hit prompt is answered with ENTER each time it shows, as an operator going on would.
class GoOnAtHits {
 public:
  GoOnAtHits() {
    platform::set_key_pump([this] {
      const bool shown = platform::screen().row_text(25).find("ENTER continua") != std::string::npos;
      if (shown && !shown_) platform::inject_key(key::Enter);
      shown_ = shown;
    });
  }
  ~GoOnAtHits() { platform::set_key_pump(nullptr); }

 private:
  bool shown_ = false;
};

std::string keys_for(char mode, const std::string& f1, char att, const std::string& f2,
                     const std::string& step_khz) {
  return std::string(1, mode) + f1 + "0" + att + "\r" + f2 + "\r" + "K" + step_khz + "\r\r";
}

// Guards against the rig missing a channel or its order, the mode letter not reaching the rig
// as its mode with the normal passband, the attenuator letter not reaching it as its first
// step, and a level byte outside the alphabet.
TEST_P(RigProgram, RangeScannerLeavesTheRigOnEachChannelInTurn) {
  struct Caso {
    char mode;
    char att;  // the form's answer: S inserted, N not
    rmode_t rig_mode;
    int att_db;
  } casi[] = {
      {'N', 'N', RIG_MODE_FM, 0},
      {'W', 'S', RIG_MODE_WFM, 10},
      {'U', 'S', RIG_MODE_USB, 10},
      {'A', 'N', RIG_MODE_AM, 0},
  };
  RIG* caps = rig_init(1);  // the dummy's passbands, from a handle of its own
  ASSERT_NE(caps, nullptr);
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::string("mode ") + c.mode + ", attenuator " + c.att);
    {
      std::lock_guard<std::mutex> lk(log.mu);
      log.states.clear();
    }
    probe->replies.clear();
    env.keys.type(keys_for(c.mode, "0145000", c.att, "0145100", "25"));
    bool ended = false;
    {
      GoOnAtHits go_on;
      // ESC once the rig has been on the five channels and back on the first.
      probe->on_reply = [&] {
        if (!ended && frequencies().size() == 6) platform::inject_key(key::Esc);
        ended = ended || frequencies().size() == 6;
      };
      f1f2('S');
      probe->on_reply = nullptr;
    }
    // An ENTER given at a hit's prompt that the ESC ended stays queued: not for the next row.
    while (platform::key_waiting()) platform::read_key();
    const std::vector<freq_t> want = {145000000, 145025000, 145050000, 145075000, 145100000, 145000000};
    EXPECT_EQ(frequencies(), want);
    for (const State& s : states()) {
      EXPECT_EQ(s.mode, c.rig_mode);
      EXPECT_EQ(s.width, rig_passband_normal(caps, c.rig_mode));
      EXPECT_EQ(s.attenuator_db, c.att_db);
    }
    ASSERT_FALSE(probe->replies.empty());
    for (int16_t v : probe->replies) EXPECT_TRUE(is_level(v)) << v;
    if (server) {
      EXPECT_EQ(server->rigctl("f l ATT"), "145000000\n" + std::to_string(c.att_db) + "\n")
          << "rigctl reads the rig back on F1";
    }
  }
  rig_cleanup(caps);
}

// Guards against "+" moving the rig by anything but the step, or not at all.
TEST_P(RigProgram, ManualTuningPlusMovesTheRigByTheStep) {
  env.keys.type("N145\r5000N\r").type("K25\r\r");
  env.keys.key_at(300, '+').key_at(600, '+').key_at(900, '+').key_at(1200, key::Esc);
  s_man();
  const std::vector<freq_t> want = {145500000, 145525000, 145550000, 145575000};
  EXPECT_EQ(frequencies(), want);
  if (server) {
    EXPECT_EQ(server->rigctl("f"), "145575000\n");
  }
}

// Guards against a channel the rig cannot receive passing silently, being measured, or
// answering nothing (a scan would wait there for good).
TEST_P(RigProgram, ChannelOutsideTheRigIsSaidAndAnswersNoSignal) {
  auto level_now = [] {
    int16_t v = kNoReply;
    for (int i = 0; i < 100 && v == kNoReply; ++i) v = rx_car();
    return v;
  };
  tx_freq("T1950.000.0N");
  EXPECT_EQ(level_now(), '%');
  EXPECT_TRUE(states().empty()) << "the rig was not asked for a level";
  EXPECT_EQ(platform::serial_line_error(0), "La radio non riceve questa frequenza");
  EXPECT_NE(env.row(25).find("La radio non riceve questa frequenza"), std::string::npos);
  tx_freq("T0145.500.0N");
  const int16_t v = level_now();
  EXPECT_TRUE(is_level(v)) << v;
  EXPECT_EQ(platform::serial_line_error(0), "");
}

// Guards against the range scanner stopping at channels the rig refuses (the dummy receives
// 150 kHz .. 1500 MHz): it passes them with nothing found, row 25 says why, and the scan
// reaches the later channels and the next pass.
TEST_P(RigProgram, RangeScannerGoesOnPastChannelsTheRigRefuses) {
  struct Caso {
    const char* f1;
    const char* f2;
    std::vector<freq_t> want;  // the channels read, up to the first one of the next pass
  } casi[] = {
      {"0000100", "0000200", {150000, 175000, 200000, 150000}},
      {"1499950", "1500050", {1499950000, 1499975000, 1500000000, 1499950000}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::string("F1 ") + c.f1 + ", F2 " + c.f2);
    {
      std::lock_guard<std::mutex> lk(log.mu);
      log.states.clear();
    }
    probe->replies.clear();
    env.keys.type(keys_for('N', c.f1, 'N', c.f2, "25"));
    bool said = false, ended = false;
    {
      GoOnAtHits go_on;
      probe->on_reply = [&] {
        said = said || env.row(25).find("La radio non riceve questa frequenza") != std::string::npos;
        if (!ended && frequencies().size() == c.want.size()) platform::inject_key(key::Esc);
        ended = ended || frequencies().size() == c.want.size();
      };
      f1f2('S');
      probe->on_reply = nullptr;
    }
    while (platform::key_waiting()) platform::read_key();  // an ENTER the ESC left queued
    EXPECT_EQ(frequencies(), c.want);
    EXPECT_TRUE(said) << "row 25 said why at the refused channels";
    for (int16_t v : probe->replies) EXPECT_TRUE(is_level(v)) << v;
  }
}

// The cases only a rig behind rigctld shows: it can be stopped and started again.
class RigBehindRigctld : public RigProgram {};

// Guards against a rig that went silent hanging the program or never coming back: row 25
// says the line is broken while rigctld is down, and the rig answers again once it is up.
TEST_P(RigBehindRigctld, SilentRigIsABrokenLineAndComesBack) {
  auto level_now = [] {
    int16_t v = kNoReply;
    for (int i = 0; i < 100 && v == kNoReply; ++i) v = rx_car();
    return v;
  };
  tx_freq("T0145.500.0N");
  ASSERT_TRUE(is_level(level_now()));
  server->stop();
  const std::string lost = "non risponde: ";
  for (int i = 0; i < 200 && env.row(25).find(lost) == std::string::npos; ++i) rx_car();
  EXPECT_NE(env.row(25).find(lost), std::string::npos) << env.row(25);
  EXPECT_EQ(rx_car(), kNoReply);
  ASSERT_TRUE(server->start()) << "rigctld did not start again on its port";
  // Reopened within about a second of real time: ask until then, generously.
  int16_t v = kNoReply;
  for (int i = 0; i < 2000 && !is_level(v); ++i) {
    v = rx_car();
    if (!is_level(v)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(is_level(v)) << v;
  EXPECT_EQ(platform::serial_line_error(0), "");
  EXPECT_EQ(env.row(25).find(lost), std::string::npos) << "row 25 is given back";
  EXPECT_EQ(server->rigctl("f"), "145500000\n") << "the channel is tuned again after the reopen";
}

INSTANTIATE_TEST_SUITE_P(Backends, RigProgram, ::testing::Values(Via::in_process, Via::rigctld),
                         [](const auto& info) {
                           return std::string(info.param == Via::in_process ? "HamlibDummy" : "Rigctld");
                         });
INSTANTIATE_TEST_SUITE_P(Backends, RigBehindRigctld, ::testing::Values(Via::rigctld),
                         [](const auto&) { return std::string("Rigctld"); });

// Guards against qvnmain's steps leaving a rig shared through rigctld in what another client
// set meanwhile (USB and ATT 20 while the screen says narrow FM): the next "+" leaves the rig
// in narrow FM with the attenuator out, on the new channel.
TEST(RigShared, PlusPutsBackTheModeAndAttenuatorAnotherClientChanged) {
  if (!Rigctld::installed()) GTEST_SKIP() << "rigctld is not installed (libhamlib-utils)";
  Rigctld server;
  ASSERT_TRUE(server.running()) << "rigctld did not start";
  TestEnv env;
  link_reset();
  tuning = TuningState{};
  auto port = std::make_unique<Probe>(radio::make_rig_port(0, server.device()));
  Probe& probe = *port;
  platform::set_serial_port(0, std::move(port));
  init_porta();
  ASSERT_EQ(platform::serial_port(0).error(), "");
  env.keys.type("N145\r5000N\r").type("K25\r\r");
  enum { tuned, stepped, done } step = tuned;
  std::string before, after;
  int replies = 0;
  // A reply means the tuning before it has reached the rig (the port keeps that order).
  probe.on_reply = [&] {
    if (step == tuned) {
      server.rigctl("M USB 2400 L ATT 20");
      before = server.rigctl("f m l ATT");
      step = stepped;
      platform::inject_key('+');
    } else if (step == stepped && ++replies % 5 == 0) {
      after = server.rigctl("f m l ATT");
      if (after == "145525000\nFM\n15000\n0\n" || replies > 2000) {
        step = done;
        platform::inject_key(key::Esc);
      }
    }
  };
  s_man();
  probe.on_reply = nullptr;
  EXPECT_EQ(before, "145500000\nUSB\n2400\n20\n") << "the other client's change reached the rig";
  EXPECT_EQ(after, "145525000\nFM\n15000\n0\n");
}

// Guards against a rig that cannot be opened passing in silence or holding the program: the
// start says why on row 25, a scanner shows the broken line there, and ESC leaves it.
TEST(RigMissing, UnopenableRigIsReportedAndEscLeaves) {
  TestEnv env;
  link_reset();
  tuning = TuningState{};
  const std::string device = "hamlib:3073:" + (env.dir / "ttyUSB0").string();
  platform::set_serial_port(0, radio::make_rig_port(0, device));
  std::vector<std::string> rows;
  platform::set_key_pump([&] {
    std::string r = platform::screen().row_text(25);
    if (rows.empty() || rows.back() != r) rows.push_back(r);
  });
  const std::vector<uint16_t> mon = {key::Esc, key::Down, key::Down, key::Enter, key::Down, key::Enter};
  for (uint16_t k : mon) env.keys.keys({k});
  env.keys.type(keys_for('N', "0145000", 'N', "0145100", "25"));
  env.keys.key_at(5000, key::Esc).keys({key::Up, key::Enter});
  EXPECT_EQ(qvnmain_run(0, nullptr), 0);
  platform::set_key_pump(nullptr);
  int seen = 0;
  for (const std::string& r : rows)
    seen += r.find("QVN_COM1=") != std::string::npos && r.find("adio non apribile") != std::string::npos &&
            r.find("file o directory inesistente") != std::string::npos;
  EXPECT_GE(seen, 2) << "at the start and in the scanner";
}

}  // namespace
