// The Hamlib side: the meter fallbacks and range checks as tables, then Hamlib's dummy rig
// in-process, read back through the API after each call.
#include "rig/hamlib_radio.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "rig/device_name.h"
#include "tests/rig/rigctld.h"
#include "tests/support/scratch.h"

namespace {

using radio::LevelSource;
using radio::Outcome;
using radio::Tuning;

// Guards the order of the meter fallbacks: STRENGTH, calibrated RAWSTR, squelch.
TEST(HamlibHelpers, LevelSourceFallbacks) {
  struct Row {
    bool strength, rawstr, dcd;
    LevelSource want;
  } rows[] = {
      {true, true, true, LevelSource::strength},  {true, false, false, LevelSource::strength},
      {false, true, true, LevelSource::rawstr},   {false, true, false, LevelSource::rawstr},
      {false, false, true, LevelSource::dcd},     {false, false, false, LevelSource::none},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.strength << r.rawstr << r.dcd);
    EXPECT_EQ(radio::choose_level_source(r.strength, r.rawstr, r.dcd), r.want);
  }
}

// Guards the raw reading going through the rig's calibration into the same letter table, and
// the squelch's two letters.
TEST(HamlibHelpers, RawReadingsAndSquelch) {
  // A rig whose raw 0..228 spans -54 dB to S9+60 dB in a straight line: half a dB a unit.
  cal_table_t cal{};
  cal.size = 2;
  cal.table[0] = {0, -54};
  cal.table[1] = {228, 60};
  struct Row {
    int raw;
    char want;
  } rows[] = {{0, '%'}, {11, '%'}, {12, 'A'}, {108, 'I'}, {128, 'J'}, {228, 'O'}, {255, 'O'}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.raw);
    EXPECT_EQ(radio::level_from_raw(r.raw, cal), r.want);
  }
  EXPECT_EQ(radio::level_from_dcd(RIG_DCD_ON), 'I');
  EXPECT_EQ(radio::level_from_dcd(RIG_DCD_OFF), '%');
}

// Guards against tuning a rig outside its receive ranges, or in a mode a range lacks.
TEST(HamlibHelpers, RangeProblems) {
  freq_range_t ranges[3] = {};
  ranges[0].startf = 100e3;
  ranges[0].endf = 30e6;
  ranges[0].modes = RIG_MODE_AM | RIG_MODE_CW | RIG_MODE_SSB;
  ranges[1].startf = 50e6;
  ranges[1].endf = 1300e6;
  ranges[1].modes = RIG_MODE_AM | RIG_MODE_FM | RIG_MODE_WFM;
  struct Row {
    Tuning t;
    const char* want;
  } rows[] = {
      {{1000, 'A', false}, ""},
      {{300000, 'U', false}, ""},
      {{1455000, 'N', false}, ""},
      {{13000000, 'W', false}, ""},
      {{400000, 'A', false}, "La radio non riceve questa frequenza"},
      {{13000001, 'N', false}, "La radio non riceve questa frequenza"},
      {{1455000, 'U', false}, "La radio non riceve in USB a questa frequenza"},
      {{70000, 'W', false}, "La radio non riceve in FM larga a questa frequenza"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t.count);
    EXPECT_EQ(radio::range_problem(ranges, r.t), r.want);
  }
  freq_range_t none[1] = {};
  EXPECT_EQ(radio::range_problem(none, {20000000, 'W', false}), "") << "a rig that states no ranges";
}

// Guards the line between a refusal (the line is fine) and a silent rig (the line is lost).
TEST(HamlibHelpers, OutcomeOfCodes) {
  struct Row {
    int code;
    Outcome::Kind kind;
    const char* text;
  } rows[] = {
      {RIG_OK, Outcome::ok, ""},
      {-RIG_EINVAL, Outcome::refused, "La radio rifiuta: parametro non valido"},
      {-RIG_ENAVAIL, Outcome::refused, "La radio rifiuta: funzione non disponibile"},
      {-RIG_ERJCTED, Outcome::refused, "La radio rifiuta: comando rifiutato dalla radio"},
      {-RIG_EIO, Outcome::lost, "errore di ingresso/uscita"},
      {-RIG_ETIMEOUT, Outcome::lost, "nessuna risposta in tempo"},
      {-RIG_EPROTO, Outcome::lost, "risposta non compresa"},
      {-RIG_EPOWER, Outcome::lost, "radio spenta"},
      {-RIG_EEND, Outcome::lost, "errore di Hamlib 21"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    Outcome o = radio::outcome_of(r.code, "La radio rifiuta");
    EXPECT_EQ(o.kind, r.kind);
    EXPECT_EQ(o.text, r.text);
  }
}

struct DummyRig : ::testing::Test {
  radio::HamlibRadio rig{radio::RigAddress{1, "", 0}};
  void SetUp() override {
    Outcome o = rig.open();
    ASSERT_EQ(o.kind, Outcome::ok) << o.text;
  }
  radio::HamlibRadio::State state() {
    radio::HamlibRadio::State s;
    Outcome o = rig.read_back(s);
    EXPECT_EQ(o.kind, Outcome::ok) << o.text;
    return s;
  }
};

// Guards the mapping of each mode letter to Hamlib's mode with the rig's normal passband, the
// frequency in Hz, and the attenuator letter to the rig's first step.
TEST_F(DummyRig, TuningReachesTheRig) {
  RIG* caps = rig_init(1);  // the same model's passbands, from a second handle
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(rig.level_source(), LevelSource::strength);
  EXPECT_EQ(rig.attenuator_step(), 10);
  struct Row {
    Tuning t;
    rmode_t mode;
  } rows[] = {
      {{1455000, 'N', false}, RIG_MODE_FM}, {{1455000, 'W', true}, RIG_MODE_WFM},
      {{70500, 'L', true}, RIG_MODE_LSB},   {{142000, 'U', false}, RIG_MODE_USB},
      {{5000, 'A', false}, RIG_MODE_AM},    {{70250, 'C', true}, RIG_MODE_CW},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t.count);
    Outcome o = rig.tune(r.t);
    ASSERT_EQ(o.kind, Outcome::ok) << o.text;
    auto s = state();
    EXPECT_EQ(s.hz, static_cast<freq_t>(r.t.hz()));
    EXPECT_EQ(s.mode, r.mode);
    EXPECT_EQ(s.width, rig_passband_normal(caps, r.mode));
    EXPECT_EQ(s.attenuator_db, r.t.attenuator ? 10 : 0);
  }
  rig_cleanup(caps);
}

// Guards against levels outside the alphabet and against tuning beyond the rig's ranges
// (the dummy receives 150 kHz to 1500 MHz).
TEST_F(DummyRig, LevelsAndRanges) {
  ASSERT_EQ(rig.tune({1455000, 'N', false}).kind, Outcome::ok);
  for (int i = 0; i < 20; ++i) {
    char c = 0;
    ASSERT_EQ(rig.level(c).kind, Outcome::ok);
    EXPECT_TRUE(c == '%' || (c >= 'A' && c <= 'P')) << int{c};
  }
  Outcome o = rig.tune({19500000, 'N', false});
  EXPECT_EQ(o.kind, Outcome::refused);
  EXPECT_EQ(o.text, "La radio non riceve questa frequenza");
  EXPECT_EQ(state().hz, 145500000) << "the refused channel did not reach the rig";
}

// Guards against a tuning leaving a rig shared through rigctld in the mode or attenuator
// another client set since: the read-back after it puts back what the command string says,
// the mode with its normal passband, and leaves alone what nobody changed.
TEST(HamlibKeep, ReadBackUndoesAnotherClientsModeAndAttenuator) {
  if (!Rigctld::installed()) GTEST_SKIP() << "rigctld is not installed (libhamlib-utils)";
  Rigctld server;
  ASSERT_TRUE(server.running()) << "rigctld did not start";
  radio::RigAddress a;
  std::string why;
  ASSERT_TRUE(radio::parse_device_name(server.device(), a, why)) << why;
  radio::HamlibRadio rig(a);
  ASSERT_EQ(rig.open().kind, Outcome::ok);
  struct Row {
    Tuning t;
    const char* other;  // what another client sends after the tuning
    const char* after;  // the rig's mode, passband and attenuator after the read-back
  } rows[] = {
      {{1455000, 'N', false}, "M USB 2400 L ATT 20", "FM\n15000\n0\n"},
      {{1455250, 'N', false}, "M AM 0", "FM\n15000\n0\n"},
      {{1455500, 'N', false}, "L ATT 30", "FM\n15000\n0\n"},
      {{1455750, 'N', false}, "", "FM\n15000\n0\n"},
      {{1456000, 'U', true}, "L ATT 0", "USB\n2400\n10\n"},
      {{1456250, 'U', true}, "M LSB 2400 L ATT 20", "USB\n2400\n10\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.other) + " after " + std::to_string(r.t.count));
    ASSERT_EQ(rig.tune(r.t).kind, Outcome::ok);
    if (*r.other) server.rigctl(r.other);
    Outcome o = rig.keep(r.t);
    ASSERT_EQ(o.kind, Outcome::ok) << o.text;
    EXPECT_EQ(server.rigctl("m l ATT"), r.after);
  }
}

TEST(HamlibOpen, FailuresSayTheSystemsReasonInItalian) {
  // Guards against "IO error" for every open that fails: a missing device, a file that is no
  // port and a rigctld that is not there each say what is wrong, in the operator's words.
  radio::HamlibRadio unknown(radio::RigAddress{99999999, "", 0});
  Outcome o = unknown.open();
  EXPECT_EQ(o.kind, Outcome::lost);
  EXPECT_EQ(o.text, "modello 99999999 sconosciuto a Hamlib (rigctl -l)");
  char c;
  EXPECT_EQ(unknown.level(c).kind, Outcome::lost);

  const ScratchDir scratch("qvnrig");
  const std::filesystem::path& dir = scratch.path();
  std::ofstream(dir / "plain.txt") << "x";
  // A loopback port nobody listens on: bound, never listened, then closed.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string nobody = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  close(s);
  struct Row {
    radio::RigAddress address;
    const char* text;
  } rows[] = {
      {{3073, (dir / "ttyUSB0").string(), 19200}, "file o directory inesistente"},
      {{3073, (dir / "no" / "ttyUSB0").string(), 0}, "file o directory inesistente"},
      {{3073, (dir / "plain.txt").string(), 0}, "non e` una porta seriale"},
      {{3073, dir.string(), 0}, "non e` una porta seriale"},
      {{radio::kNetworkModel, nobody, 0}, "connessione rifiutata: nessun rigctld a quell'indirizzo"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.address.path);
    radio::HamlibRadio rig(r.address);
    o = rig.open();
    EXPECT_EQ(o.kind, Outcome::lost);
    EXPECT_EQ(o.text, r.text);
  }
  EXPECT_EQ(radio::open_reason({3073, (dir / "gone").string(), 0}, -RIG_ETIMEOUT, 0), "file o directory inesistente");
  EXPECT_EQ(radio::open_reason({1, "", 0}, -RIG_ETIMEOUT, ENOENT), "nessuna risposta in tempo");
}

}  // namespace
