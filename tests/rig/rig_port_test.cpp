// The port's worker against a scripted radio: the order of the calls, the reply window, a
// reply never answering an earlier request, refused channels, and a radio that goes silent
// and comes back.
#include "rig/rig_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/rig/fake_radio.h"

namespace {

using platform::kNoReply;
using V = std::vector<std::string>;

struct RigPortTest : ::testing::Test {
  FakeRadio::Shared radio;
  std::unique_ptr<radio::RigPort> port;

  void make(const std::string& device = "hamlib:1") {
    port = std::make_unique<radio::RigPort>(0, device, std::make_unique<FakeRadio>(radio));
  }
  void send(const std::string& msg) {
    for (unsigned char c : msg) port->write_data(c);
    port->write_data('\r');
  }
  int16_t ask() {
    send("Y");
    return port->read_data(0);
  }
  // One request, read until its reply comes: a loaded machine may need more than a window.
  int16_t ask_patiently() {
    send("Y");
    int16_t r = kNoReply;
    for (int i = 0; i < 100 && r == kNoReply; ++i) r = port->read_data(0);
    return r;
  }
  int16_t read_patiently() {
    int16_t r = kNoReply;
    for (int i = 0; i < 100 && r == kNoReply; ++i) r = port->read_data(0);
    return r;
  }
  // The calls without the read-backs, which come whenever the worker is free after a tuning.
  V tunings_and_levels() {
    V c;
    for (const std::string& call : radio.snapshot())
      if (call.rfind("keep", 0) != 0) c.push_back(call);
    return c;
  }
  V first_calls(size_t n) {
    V c = tunings_and_levels();
    if (c.size() > n) c.resize(n);
    return c;
  }
  // Polls `pred` for up to 20 s.
  template <class P>
  static bool eventually(P pred) {
    for (int i = 0; i < 2000; ++i) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// Guards against a level answering before its channel is tuned, and against mode letters or
// the attenuator getting lost on the way.
TEST_F(RigPortTest, TuningComesBeforeTheLevelItBelongsTo) {
  make();
  ASSERT_TRUE(port->init(0xC7));
  radio.script([](auto& r) { r.levels = {'H'}; });
  send("R0145.500.0W");
  EXPECT_EQ(ask_patiently(), 'H');
  EXPECT_EQ(tunings_and_levels(), (V{"open", "tune R01455000W", "level"}));
  EXPECT_EQ(port->line_error(), "");
}

// Guards against the program's thread waiting on the radio: while a call hangs, bytes are
// taken and a read gives up after the window; tunings sent meanwhile collapse to the newest,
// and a request the radio could not serve in time is never answered later.
TEST_F(RigPortTest, SlowRadioKeepsTheProgramLiveAndRepliesBelongToTheirRequest) {
  make();
  ASSERT_TRUE(port->init(0xC7));
  radio.set_shut(true);
  send("T0145.500.0N");
  ASSERT_TRUE(radio.wait_held(1));
  send("T0145.525.0N");
  send("T0145.550.0N");
  EXPECT_EQ(ask(), kNoReply) << "the window passes while the radio is busy";
  radio.script([](auto& r) { r.levels = {'B', 'K'}; });
  send("Y");  // a new request: the old one is overtaken
  radio.set_shut(false);
  EXPECT_EQ(read_patiently(), 'B');
  EXPECT_EQ(tunings_and_levels(), (V{"open", "tune T01455000N", "tune T01455500N", "level"}));

  // The radio starts on a request, then the program moves on before it answers.
  radio.set_shut(true);
  send("Y");
  ASSERT_TRUE(radio.wait_held(1));
  send("T0145.575.0N");
  radio.set_shut(false);
  EXPECT_EQ(port->read_data(0), kNoReply) << "the 'K' belonged to the previous channel";
  radio.script([](auto& r) { r.levels = {'E'}; });
  EXPECT_EQ(ask_patiently(), 'E');
}

// Guards against a channel the radio refused being measured, or holding a scan with no reply
// (it answers no signal), against the refusal passing for a broken line, and against it
// staying on row 25 once a good channel is tuned.
TEST_F(RigPortTest, RefusedAndInvalidChannelsAnswerNoSignalUnmeasured) {
  make();
  ASSERT_TRUE(port->init(0xC7));
  radio.script([](auto& r) { r.tune_outcomes = {{radio::Outcome::refused, "La radio non riceve questa frequenza"}}; });
  send("T1950.000.0N");
  EXPECT_EQ(ask_patiently(), '%');
  EXPECT_EQ(ask_patiently(), '%') << "every request on the channel";
  EXPECT_EQ(port->line_error(), "La radio non riceve questa frequenza");
  EXPECT_FALSE(port->line_broken());

  send("T0145.5x0.0N");
  EXPECT_EQ(ask_patiently(), '%');
  EXPECT_EQ(port->line_error(), "Comando non valido per la radio: \"T0145.5x0.0N\"");
  EXPECT_FALSE(port->line_broken());

  radio.script([](auto& r) { r.levels = {'D'}; });
  send("T0145.500.0N");
  EXPECT_EQ(ask_patiently(), 'D');
  EXPECT_EQ(port->line_error(), "");
  EXPECT_EQ(tunings_and_levels(), (V{"open", "tune T19500000N", "tune T01455000N", "level"}));
}

// Guards against a rig slower than the window never being heard: the program asks again after
// each miss, and the reading in progress answers the newest request on its channel instead of
// being dropped for it.
TEST_F(RigPortTest, SlowReadingAnswersTheNewestRequestOnItsChannel) {
  make();
  ASSERT_TRUE(port->init(0xC7));
  send("T0145.500.0N");
  radio.script([](auto& r) { r.levels = {'J'}; });
  radio.set_shut(true);
  EXPECT_EQ(ask(), kNoReply);
  ASSERT_TRUE(radio.wait_held(1));
  EXPECT_EQ(ask(), kNoReply);
  send("Y");
  radio.set_shut(false);
  EXPECT_EQ(read_patiently(), 'J');
  EXPECT_EQ(tunings_and_levels(), (V{"open", "tune T01455000N", "level"})) << "one reading for the three";
}

// Guards against one refused reading silencing the channel for good (the meter never tunes
// again): it is said on row 25, and the next request asks the radio again.
TEST_F(RigPortTest, RefusedReadingIsSaidAndTheNextOneAsksAgain) {
  make();
  ASSERT_TRUE(port->init(0xC7));
  send("T0145.500.0N");
  radio.script([](auto& r) {
    r.level_outcomes = {{radio::Outcome::refused, "La radio non da` il livello del segnale: x"}};
    r.levels = {'B', 'F'};
  });
  EXPECT_EQ(ask_patiently(), kNoReply);
  EXPECT_EQ(port->line_error(), "La radio non da` il livello del segnale: x");
  EXPECT_EQ(ask_patiently(), 'F');
  EXPECT_EQ(port->line_error(), "");
}

// Guards against bytes that are no command reaching the radio: unknown and overlong messages
// are ignored whole, line feeds dropped.
TEST_F(RigPortTest, OtherMessagesAreIgnored) {
  make();
  ASSERT_TRUE(port->init(0xC7));
  send("Z");
  send("T0145.500.0NT0145.500.0N");
  send("");
  for (unsigned char c : std::string("\nY\n")) port->write_data(c);
  port->write_data('\r');
  EXPECT_NE(port->read_data(0), kNoReply) << "Y with line feeds is a level request";
  EXPECT_EQ(radio.snapshot(), (V{"open", "level"}));
}

// Guards against a silent radio hanging reads or keeping a stale reason: the line breaks,
// row 25 says so, reads give no reply at once, and the radio is opened again and re-tuned.
TEST_F(RigPortTest, SilentRadioIsABrokenLineUntilItOpensAgain) {
  make();
  ASSERT_TRUE(port->init(0xC7));
  send("T0145.500.0N");
  radio.script([](auto& r) {
    r.level_outcomes = {{radio::Outcome::lost, "IO error"}};
    r.open_outcomes = {{radio::Outcome::lost, "Connection refused"}};
  });
  EXPECT_EQ(ask(), kNoReply);
  EXPECT_TRUE(eventually([&] { return port->line_error() == "La radio (QVN_COM1=hamlib:1) non risponde: IO error"; }))
      << port->line_error();
  EXPECT_TRUE(port->line_broken());
  EXPECT_EQ(ask(), kNoReply);
  EXPECT_TRUE(eventually([&] { return port->line_error().find("Connection refused") != std::string::npos; }))
      << "the first try to open again fails: " << port->line_error();
  EXPECT_TRUE(eventually([&] { return port->line_error().empty(); })) << port->line_error();
  radio.script([](auto& r) { r.levels = {'G'}; });
  EXPECT_EQ(ask_patiently(), 'G');
  EXPECT_EQ(first_calls(7),
            (V{"open", "tune T01455000N", "level", "open", "open", "tune T01455000N", "level"}));
}

// Guards against a radio that cannot be opened passing for a working port, and against it
// staying broken once it can be opened.
TEST_F(RigPortTest, FailedOpenIsReportedAndTriedAgain) {
  radio.open_outcomes = {{radio::Outcome::lost, "IO error"}};
  make("hamlib:3073:/x/ttyUSB0");
  EXPECT_FALSE(port->init(0xC7));
  const std::string text = "Radio non apribile (QVN_COM1=hamlib:3073:/x/ttyUSB0): IO error";
  EXPECT_EQ(port->error(), text);
  EXPECT_EQ(port->line_error(), text);
  EXPECT_TRUE(port->line_broken());
  EXPECT_EQ(ask(), kNoReply);
  EXPECT_TRUE(eventually([&] { return port->line_error().empty(); })) << port->line_error();
  EXPECT_NE(ask_patiently(), kNoReply);
}

// Guards against a radio that takes long to open holding the program's start, or leaving
// row 25 silent meanwhile.
TEST_F(RigPortTest, SlowOpenLetsTheProgramGoOnAndSaysSo) {
  radio.set_shut(true);
  make("rigctld:radio.lan:4532");
  EXPECT_TRUE(port->init(0xC7)) << "the open goes on";
  EXPECT_EQ(port->line_error(),
            "Radio non apribile (QVN_COM1=rigctld:radio.lan:4532): nessuna risposta finora");
  EXPECT_EQ(ask(), kNoReply);
  radio.set_shut(false);
  EXPECT_TRUE(eventually([&] { return port->line_error().empty(); })) << port->line_error();
  EXPECT_NE(ask_patiently(), kNoReply);
}

// Guards against a tuning leaving the radio in a mode or attenuator another program set
// (read back once per tuning), against the read-back delaying the channel's level (a request
// waiting goes first), and against read-backs piling up behind tunings sent in a burst.
TEST_F(RigPortTest, EveryTuningIsReadBackOnceAfterItsLevel) {
  make();
  ASSERT_TRUE(port->init(0xC7));
  radio.set_shut(true);
  send("T0145.500.0N");
  ASSERT_TRUE(radio.wait_held(1));
  send("Y");
  radio.set_shut(false);
  EXPECT_NE(read_patiently(), kNoReply);
  EXPECT_TRUE(eventually([&] { return radio.snapshot().size() == 4; }));
  EXPECT_EQ(radio.snapshot(), (V{"open", "tune T01455000N", "level", "keep T01455000N"}));

  radio.set_shut(true);
  send("R0145.525.0U");
  ASSERT_TRUE(radio.wait_held(1));
  send("R0145.550.0U");
  send("R0145.575.0U");
  radio.set_shut(false);
  EXPECT_TRUE(eventually([&] { return radio.snapshot().size() == 7; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a stray call would show now
  EXPECT_EQ(radio.snapshot(), (V{"open", "tune T01455000N", "level", "keep T01455000N", "tune R01455250U",
                                 "tune R01455750U", "keep R01455750U"}));
}

// Guards against a read-back that found the radio gone passing unseen, or one the radio
// refused breaking the line.
TEST_F(RigPortTest, ReadBackOutcomesAreSaid) {
  make();
  ASSERT_TRUE(port->init(0xC7));
  radio.script([](auto& r) { r.keep_outcomes = {{radio::Outcome::refused, "La radio rifiuta il modo USB: x"}}; });
  send("T0145.500.0U");
  EXPECT_TRUE(eventually([&] { return port->line_error() == "La radio rifiuta il modo USB: x"; }))
      << port->line_error();
  EXPECT_FALSE(port->line_broken());
  EXPECT_NE(ask_patiently(), kNoReply) << "the channel is still measured";
  radio.script([](auto& r) { r.keep_outcomes = {{radio::Outcome::lost, "IO error"}}; });
  send("T0145.525.0U");
  EXPECT_TRUE(eventually([&] { return port->line_broken(); }));
  EXPECT_EQ(port->line_error(), "La radio (QVN_COM1=hamlib:1) non risponde: IO error");
}

// Guards against a program's end waiting as long as a radio call takes (Hamlib holds an open
// against a silent rigctld for 20 s): the port goes while the call is still in progress, and
// the worker ends by itself once the call returns.
TEST(RigPortEnd, EndDoesNotWaitForTheCallInProgress) {
  FakeRadio::Shared shared;
  auto port = std::make_unique<radio::RigPort>(0, "hamlib:1", std::make_unique<FakeRadio>(shared));
  ASSERT_TRUE(port->init(0xC7));
  shared.set_shut(true);
  for (unsigned char c : std::string("T0145.500.0N\r")) port->write_data(c);
  ASSERT_TRUE(shared.wait_held(1));
  port.reset();
  {
    std::lock_guard<std::mutex> lk(shared.mu);
    EXPECT_EQ(shared.held, 1) << "the tuning is still with the radio";
    EXPECT_FALSE(shared.gone);
  }
  shared.set_shut(false);
  EXPECT_TRUE(shared.wait_gone()) << "the worker closed and let go of the radio";
}

// Guards against a malformed name or a long one overflowing row 25.
TEST(RigPortNames, MalformedAndLongNames) {
  auto bad = radio::make_rig_port(1, "hamlib:abc");
  EXPECT_FALSE(bad->init(0xC7));
  EXPECT_EQ(bad->error(), "QVN_COM2=hamlib:abc: numero di modello non valido (l'elenco con rigctl -l)");
  EXPECT_EQ(bad->line_error(), bad->error());
  EXPECT_TRUE(bad->line_broken());
  bad->write_data('Y');
  bad->write_data('\r');
  EXPECT_EQ(bad->read_data(0), kNoReply);

  FakeRadio::Shared shared;
  shared.open_outcomes = {{radio::Outcome::lost, "IO error"}};
  radio::RigPort port(0, "hamlib:3073:/a/very/long/path/to/a/serial/adapter/by-id/usb-0403_6001-if00",
                      std::make_unique<FakeRadio>(shared));
  EXPECT_FALSE(port.init(0xC7));
  EXPECT_EQ(port.error(), "QVN_COM1=hamlib:3073:...by-id/usb-0403_6001-if00: radio non apribile: IO error");
  EXPECT_EQ(port.error().size(), 78u) << "the device shortened in the middle, never left out";
}

}  // namespace
