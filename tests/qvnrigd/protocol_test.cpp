// The protocol engine against a fake receiver: answers as rigctl reads them, the command
// strings each command puts on the line, and the refusals with Hamlib's error numbers.
#include "qvnrigd/protocol.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/qvnrigd/fake_radio.h"

namespace {

using qvnrigd::Answer;
using qvnrigd::Protocol;

struct Engine {
  FakeRadio radio;
  Protocol protocol{radio};
  Engine() { protocol.start(); }
  std::string run(std::string_view line) { return protocol.execute(line).text; }
  // The command strings sent after the start one.
  std::vector<std::string> sent() {
    auto s = radio.sent();
    return {s.begin() + 1, s.end()};
  }
};

TEST(QvnrigdProtocol, StartTunesTheStateThatGetFreqAnswers) {
  // A receiver left elsewhere while get_freq answers a value never sent would lie.
  Engine e;
  EXPECT_EQ(e.radio.sent(), std::vector<std::string>{"T0145.500.0N"});
  EXPECT_EQ(e.run("f"), "145500000\n");
  EXPECT_EQ(e.run("m"), "FM\n12500\n");
  EXPECT_EQ(e.run("l ATT"), "0\n");
}

struct Case {
  const char* line;
  const char* answer;
  const char* sent;  // the command string that line puts on the line, "" for none
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Engine e;
    EXPECT_EQ(e.run(c.line), c.answer);
    std::vector<std::string> want;
    if (*c.sent) want.push_back(c.sent);
    EXPECT_EQ(e.sent(), want);
  }
}

TEST(QvnrigdProtocol, SetFreqTunesTheNearestStepInRange) {
  // A Doppler update or an offset to the hertz must tune the nearest 100 Hz step, not be
  // refused; a frequency the command string cannot carry must be refused, never cut.
  run_cases({
      {"F 145500000", "RPRT 0\n", "T0145.500.0N"},
      {"F 145500000.000000", "RPRT 0\n", "T0145.500.0N"},  // as netrigctl sends it
      {"\\set_freq 7090000", "RPRT 0\n", "T0007.090.0N"},
      {"F 100000", "RPRT 0\n", "T0000.100.0N"},
      {"F 2032000000", "RPRT 0\n", "T2032.000.0N"},
      {"F 1.4425e8", "RPRT 0\n", "T0144.250.0N"},
      {"F 145500070", "RPRT 0\n", "T0145.500.1N"},
      {"F 145500049", "RPRT 0\n", "T0145.500.0N"},
      {"F 145500050", "RPRT 0\n", "T0145.500.1N"},
      {"F 145500000.5", "RPRT 0\n", "T0145.500.0N"},
      {"F 437801234.567", "RPRT 0\n", "T0437.801.2N"},
      {"F 99950", "RPRT 0\n", "T0000.100.0N"},
      {"F 2032000049", "RPRT 0\n", "T2032.000.0N"},
      {"F 99949", "RPRT -1\n", ""},
      {"F 2032000050", "RPRT -1\n", ""},
      {"F 99999999999999999999", "RPRT -1\n", ""},
      {"F abc", "RPRT -1\n", ""},
      {"F -145500000", "RPRT -1\n", ""},
      {"F inf", "RPRT -1\n", ""},
      {"F 0x8000000", "RPRT -1\n", ""},
      {"F", "RPRT -1\n", ""},
  });
  Engine e;
  EXPECT_EQ(e.run("F 145500070"), "RPRT 0\n");
  EXPECT_EQ(e.run("f"), "145500100\n") << "the frequency tuned";
}

TEST(QvnrigdProtocol, ModesAttenuatorAndTheirRefusals) {
  // Mode and attenuator changes must reach the receiver at once, as one whole command string.
  run_cases({
      {"M USB 2400", "RPRT 0\n", "T0145.500.0U"},
      {"M LSB 0", "RPRT 0\n", "T0145.500.0L"},
      {"M AM -1", "RPRT 0\n", "T0145.500.0A"},
      {"M CW 500", "RPRT 0\n", "T0145.500.0C"},
      {"M WFM 0", "RPRT 0\n", "T0145.500.0W"},
      {"\\set_mode FM 12500", "RPRT 0\n", "T0145.500.0N"},
      {"M PKTUSB 0", "RPRT -1\n", ""},
      {"M usb 0", "RPRT -1\n", ""},
      {"M USB", "RPRT -1\n", ""},
      {"M USB wide", "RPRT -1\n", ""},
      {"M USB -2", "RPRT -1\n", ""},
      {"L ATT 10", "RPRT 0\n", "R0145.500.0N"},
      {"\\set_level ATT 0", "RPRT 0\n", "T0145.500.0N"},
      {"L ATT 10.000000", "RPRT 0\n", "R0145.500.0N"},
      {"L ATT 20", "RPRT -1\n", ""},
      {"L ATT on", "RPRT -1\n", ""},
      {"L STRENGTH 0", "RPRT -11\n", ""},
      {"L RFPOWER 0.5", "RPRT -11\n", ""},
      {"L NOSUCH 1", "RPRT -1\n", ""},
  });
}

TEST(QvnrigdProtocol, AnswersOfTheQueriesAndOfWhatAReceiverCannotDo) {
  // Hamlib's clients ask these at every start; a wrong number makes them give up or lie.
  run_cases({
      {"v", "VFOA\n", ""},
      {"V VFOA", "RPRT 0\n", ""},
      {"V currVFO", "RPRT 0\n", ""},
      {"V VFO", "RPRT 0\n", ""},
      {"V Main", "RPRT 0\n", ""},
      {"V MainA", "RPRT 0\n", ""},
      {"V RX", "RPRT 0\n", ""},
      {"V VFOB", "RPRT -1\n", ""},
      {"V Sub", "RPRT -1\n", ""},
      {"t", "0\n", ""},
      {"\\get_ptt", "0\n", ""},
      {"T 0", "RPRT 0\n", ""},
      {"T 1", "RPRT -11\n", ""},
      {"T on", "RPRT -1\n", ""},
      {"l RFPOWER", "RPRT -11\n", ""},
      {"l SWR", "RPRT -11\n", ""},
      {"l NOSUCH", "RPRT -1\n", ""},
      {"u MUTE", "0\n", ""},
      {"U MUTE 0", "RPRT 0\n", ""},
      {"U MUTE 1", "RPRT -11\n", ""},
      {"u NB", "RPRT -11\n", ""},
      {"U NB 1", "RPRT -11\n", ""},
      {"u NOSUCH", "RPRT -1\n", ""},
      {"U MUTE on", "RPRT -1\n", ""},
      {"\\chk_vfo", "0\n", ""},
      {"\\get_powerstat", "1\n", ""},
      {"\\get_lock_mode", "0\n", ""},
      {"\\get_vfo_list", "VFOA\n", ""},
      {"\\get_vfo_info VFOA", "145500000\nFM\n12500\n0\n0\n", ""},
      {"\\get_vfo_info currVFO", "145500000\nFM\n12500\n0\n0\n", ""},
      {"\\get_vfo_info VFOB", "RPRT -1\n", ""},
      {"\\get_dcd", "1\n", ""},  // the fake answers S9
      {"\\get_info", "QUORVAN, ricevitore 100 kHz - 2032 MHz (qvnrigd 3.01)\n", ""},
      {"_", "QUORVAN, ricevitore 100 kHz - 2032 MHz (qvnrigd 3.01)\n", ""},
      {"J 100", "RPRT -4\n", ""},
      {"\\send_morse CQ", "RPRT -4\n", ""},
      {"kyz", "RPRT -4\n", ""},
      {"\\", "RPRT -4\n", ""},
      {"f\x01", "RPRT -1\n", ""},
      {"\x1b[A", "RPRT -1\n", ""},
      {"", "", ""},
      {" \t ", "", ""},
      {"+", "", ""},
      {"q", "RPRT 0\n", ""},
  });
}

TEST(QvnrigdProtocol, EverySplitFormIsRefusedAlike) {
  // A client told "no split" by one form and "done" by another would transmit or tune wrongly.
  run_cases({
      {"S 0 VFOA", "RPRT -11\n", ""},
      {"S 1 VFOB", "RPRT -11\n", ""},
      {"s", "RPRT -11\n", ""},
      {"I 145000000", "RPRT -11\n", ""},
      {"i", "RPRT -11\n", ""},
      {"X USB 2400", "RPRT -11\n", ""},
      {"x", "RPRT -11\n", ""},
      {"\\set_split_vfo 0 VFOA", "RPRT -11\n", ""},
      {"\\get_split_vfo", "RPRT -11\n", ""},
      {"\\set_split_freq 145000000", "RPRT -11\n", ""},
      {"\\get_split_freq", "RPRT -11\n", ""},
      {"\\set_split_mode USB 2400", "RPRT -11\n", ""},
      {"\\get_split_mode", "RPRT -11\n", ""},
      {"\\set_split_freq_mode 145000000 USB 2400", "RPRT -11\n", ""},
      {"\\get_split_freq_mode", "RPRT -11\n", ""},
      {"+s", "get_split_vfo:\nRPRT -11\n", ""},
  });
}

TEST(QvnrigdProtocol, SeveralCommandsOnALineAreAnsweredInOrder) {
  // Clients that write "fm" or "F 145500000 m" must get every answer, in their order, and
  // no word taken for a command of its own.
  run_cases({
      {"fm", "145500000\nFM\n12500\n", ""},
      {"f m", "145500000\nFM\n12500\n", ""},
      {"F 7090000 f", "RPRT 0\n7090000\n", "T0007.090.0N"},
      {"F7090000", "RPRT 0\n", "T0007.090.0N"},
      {"M USB 2400 m", "RPRT 0\nUSB\n2400\n", "T0145.500.0U"},
      {"\\get_freq \\get_mode", "145500000\nFM\n12500\n", ""},
      {"\\get_freq f", "145500000\n145500000\n", ""},
      {"+fm", "get_freq:\nFrequency: 145500000\nRPRT 0\nFM\n12500\n", ""},
      {";f;m", "get_freq:;Frequency: 145500000;RPRT 0\nget_mode:;Mode: FM;Passband: 12500;RPRT 0\n", ""},
      {"f +m", "145500000\nget_mode:\nMode: FM\nPassband: 12500\nRPRT 0\n", ""},
      {"+ f", "get_freq:\nFrequency: 145500000\nRPRT 0\n", ""},
      {"f\tt", "145500000\n0\n", ""},
      {"F 145500000 7090000", "RPRT 0\nRPRT -4\n", "T0145.500.0N"},  // "7": no command
      {"f J 100 m", "145500000\nRPRT -4\n", ""},  // the rest goes with the unknown one
      {"sf", "RPRT -11\n145500000\n", ""},
      {"f l", "145500000\nRPRT -1\n", ""},  // l without its level
      {"f q m", "145500000\nRPRT 0\n", ""},  // nothing after the end
  });
  Engine e;
  qvnrigd::Answer a = e.protocol.execute("fT 1 J");
  EXPECT_EQ(a.text, "145500000\nRPRT -11\nRPRT -4\n");
  ASSERT_EQ(a.refused.size(), 2u);
  EXPECT_EQ(a.refused[0].command, "T 1");
  EXPECT_EQ(a.refused[0].rprt, -11);
  EXPECT_EQ(a.refused[1].command, "J");
  EXPECT_EQ(a.refused[1].rprt, -4);
}

TEST(QvnrigdProtocol, ReadOnlyQueriesInRigctldsShape) {
  // Programs that read these by position or by label must find what rigctld gives.
  Engine e;
  EXPECT_EQ(e.run("+\\get_vfo_info VFOA"),
            "get_vfo_info: VFOA\nFreq: 145500000\nMode: FM\nWidth: 12500\nSplit: 0\nSatMode: 0\nRPRT 0\n");
  EXPECT_EQ(e.run(";\\get_vfo_info VFOA"),
            "get_vfo_info: VFOA;Freq: 145500000;Mode: FM;Width: 12500;Split: 0;SatMode: 0;RPRT 0\n");
  EXPECT_EQ(e.run("+\\get_vfo_list"), "get_vfo_list:\nVFOs: VFOA\nRPRT 0\n");
  EXPECT_EQ(e.run("+\\get_dcd"), "get_dcd:\nDCD: 1\nRPRT 0\n");
  EXPECT_EQ(e.run(";\\get_info"), "get_info:;Info: QUORVAN, ricevitore 100 kHz - 2032 MHz (qvnrigd 3.01);RPRT 0\n");
  EXPECT_EQ(e.run("+u MUTE"), "get_func: MUTE\n0\nRPRT 0\n");
  EXPECT_EQ(e.run(";u MUTE"), "get_func: MUTE;0\nRPRT 0\n");
  EXPECT_EQ(e.run("+U MUTE 0"), "set_func: MUTE 0\nRPRT 0\n");

  const std::string modes =
      "Bandwidths:\n"
      "\tAM\tNormal: 6.0000 kHz,\tNarrow: 0.0 Hz,\tWide: 0.0 Hz\n"
      "\tCW\tNormal: 500.0 Hz,\tNarrow: 0.0 Hz,\tWide: 0.0 Hz\n"
      "\tUSB\tNormal: 2.4000 kHz,\tNarrow: 0.0 Hz,\tWide: 0.0 Hz\n"
      "\tLSB\tNormal: 2.4000 kHz,\tNarrow: 0.0 Hz,\tWide: 0.0 Hz\n"
      "\tFM\tNormal: 12.5000 kHz,\tNarrow: 0.0 Hz,\tWide: 0.0 Hz\n"
      "\tWFM\tNormal: 180.0000 kHz,\tNarrow: 0.0 Hz,\tWide: 0.0 Hz\n";
  EXPECT_EQ(e.run("\\get_modes"), "AM CW USB LSB FM WFM\n" + modes);
  EXPECT_EQ(e.run("+\\get_modes"), "get_modes:\nModes: AM CW USB LSB FM WFM\n" + modes + "RPRT 0\n");

  // The CRC-32 of the lines before it, as Hamlib's own get_rig_info carries it.
  EXPECT_EQ(e.run("F 7090000"), "RPRT 0\n");
  const std::string info =
      "VFO=Main Freq=7090000 Mode=FM Width=12500 RX=1 TX=0\n"
      "VFO=Sub Freq=0 Mode=None Width=0 RX=0 TX=0\n"
      "Split=0 SatMode=0\n"
      "Rig=QUORVAN\nApp=qvnrigd\nVersion=3.01\n";
  const std::string plain = e.run("\\get_rig_info");
  ASSERT_EQ(plain.rfind(info + "CRC=0x", 0), 0u) << plain;
  EXPECT_EQ(plain.size(), info.size() + 15 + 1);  // "CRC=0x%08x\n", then a blank line
  EXPECT_EQ(e.run(";\\get_rig_info"), "get_rig_info:;" + plain + "RPRT 0\n");

  e.radio.script({'%'}, 'I');
  EXPECT_EQ(e.run("\\get_dcd"), "0\n") << "no signal: squelch closed";
  e.radio.script({}, qvnrigd::kNoReply);
  EXPECT_EQ(e.run("\\get_dcd"), "RPRT -5\n");
}

TEST(QvnrigdProtocol, ExtendedAnswersCarryTheHeaderLabelsAndTheSeparator) {
  // rigctl's extended mode and programs that parse "Label: value" need this exact layout.
  run_cases({
      {"+f", "get_freq:\nFrequency: 145500000\nRPRT 0\n", ""},
      {";f", "get_freq:;Frequency: 145500000;RPRT 0\n", ""},
      {"|m", "get_mode:|Mode: FM|Passband: 12500|RPRT 0\n", ""},
      {",v", "get_vfo:,VFO: VFOA,RPRT 0\n", ""},
      {"+\\get_freq", "get_freq:\nFrequency: 145500000\nRPRT 0\n", ""},
      {"+F 145000000", "set_freq: 145000000\nRPRT 0\n", "T0145.000.0N"},
      {"+M USB 2400", "set_mode: USB 2400\nRPRT 0\n", "T0145.500.0U"},
      {"+l ATT", "get_level: ATT\n0\nRPRT 0\n", ""},
      {"+t", "get_ptt:\nPTT: 0\nRPRT 0\n", ""},
      {"+T 1", "set_ptt: 1\nRPRT -11\n", ""},
      {"+\\get_powerstat", "get_powerstat:\nPower Status: 1\nRPRT 0\n", ""},
      {"+\\chk_vfo", "ChkVFO: 0\n", ""},
      {"+F 1", "set_freq: 1\nRPRT -1\n", ""},
      {"+J 100", "RPRT -4\n", ""},
  });
}

TEST(QvnrigdProtocol, StateFollowsTheLastCommandThatTheLineTook) {
  // The receiver cannot be asked, so every answer must come from what was last sent.
  Engine e;
  EXPECT_EQ(e.run("F 7090000"), "RPRT 0\n");
  EXPECT_EQ(e.run("M LSB 2400"), "RPRT 0\n");
  EXPECT_EQ(e.run("L ATT 10"), "RPRT 0\n");
  EXPECT_EQ(e.run("F 99"), "RPRT -1\n");
  EXPECT_EQ(e.sent(), (std::vector<std::string>{"T0007.090.0N", "T0007.090.0L", "R0007.090.0L"}));
  EXPECT_EQ(e.run("f"), "7090000\n");
  EXPECT_EQ(e.run("m"), "LSB\n2400\n");
  EXPECT_EQ(e.run("l ATT"), "10\n");
  EXPECT_EQ(e.protocol.command_string(), "R0007.090.0L");
}

TEST(QvnrigdProtocol, ABrokenLineRefusesAndKeepsTheOldState) {
  // A command the line did not carry must not change what get_freq answers.
  Engine e;
  e.radio.break_line("dispositivo scollegato");
  Answer a = e.protocol.execute("F 7090000");
  EXPECT_EQ(a.text, "RPRT -6\n");
  ASSERT_EQ(a.refused.size(), 1u);
  EXPECT_NE(a.refused[0].why.find("dispositivo scollegato"), std::string::npos);
  EXPECT_EQ(e.run("f"), "145500000\n");
  e.radio.script({qvnrigd::kNoReply}, qvnrigd::kNoReply);
  EXPECT_EQ(e.run("l STRENGTH"), "RPRT -6\n");
}

TEST(QvnrigdProtocol, StrengthIsTheLevelLetterInDecibelsAboveS9) {
  // The inverse of the S-meter table: S1..S9 in 6 dB steps, then 10 dB a letter.
  const std::pair<int16_t, int> table[] = {
      {'%', -54}, {'A', -48}, {'B', -42}, {'C', -36}, {'D', -30}, {'E', -24},
      {'F', -18}, {'G', -12}, {'H', -6},  {'I', 0},   {'J', 10},  {'K', 20},
      {'L', 30},  {'M', 40},  {'N', 50},  {'O', 60},  {'P', 70},
  };
  for (auto [letter, db] : table) {
    SCOPED_TRACE(static_cast<char>(letter));
    Engine e;
    e.radio.script({letter}, 'z');
    EXPECT_EQ(e.run("l STRENGTH"), std::to_string(db) + "\n");
  }
  int db = 0;
  EXPECT_FALSE(qvnrigd::strength_db('Q', db));
  EXPECT_FALSE(qvnrigd::strength_db('\r', db));
  EXPECT_FALSE(qvnrigd::strength_db(qvnrigd::kNoReply, db));
}

TEST(QvnrigdProtocol, StrengthAsksAgainAfterAMissAndGivesUpWithATimeout) {
  // One lost reply must not fail a reading; a silent receiver must not hang the client.
  Engine e;
  e.radio.script({qvnrigd::kNoReply, '\r', 'P'}, 'A');
  EXPECT_EQ(e.run("+l STRENGTH"), "get_level: STRENGTH\n70\nRPRT 0\n");
  e.radio.script({}, qvnrigd::kNoReply);
  Answer a = e.protocol.execute("l STRENGTH");
  EXPECT_EQ(a.text, "RPRT -5\n");
  ASSERT_EQ(a.refused.size(), 1u);
  EXPECT_FALSE(a.refused[0].why.empty());
}

TEST(QvnrigdProtocol, DumpStateHasTheLayoutNetrigctlReads) {
  // netrigctl reads these lines by position: one line out of place shifts every later field.
  Engine e;
  std::istringstream in(e.run("\\dump_state"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 30u);
  EXPECT_EQ(lines[0], "1");                                                      // protocol
  EXPECT_EQ(lines[3], "100000.000000 2032000000.000000 0x6f -1 -1 0x1 0x1");    // receive
  EXPECT_EQ(lines[4], "0 0 0 0 0 0 0");
  EXPECT_EQ(lines[5], "0 0 0 0 0 0 0");                                          // no transmit
  EXPECT_EQ(lines[6], "0x6f 100");                                               // step
  EXPECT_EQ(lines[7], "0 0");
  EXPECT_EQ(lines[8], "0x1 6000");                                               // AM filter
  EXPECT_EQ(lines[14], "0 0");
  EXPECT_EQ(lines[19], "");    // no preamplifier
  EXPECT_EQ(lines[20], "10 ");  // attenuator
  EXPECT_EQ(lines[21], "0x20000");     // get function: MUTE
  EXPECT_EQ(lines[23], "0x40000002");  // get level: STRENGTH, ATT
  EXPECT_EQ(lines[24], "0x2");         // set level: ATT
  EXPECT_EQ(lines.back(), "done");
  EXPECT_EQ(e.run("+\\dump_state").rfind("dump_state:\n1\n", 0), 0u);
}

TEST(QvnrigdProtocol, DumpCapsNamesTheModesFiltersAndLevels) {
  // A client reading the capabilities as text must find the same modes and widths as m gives.
  Engine e;
  const std::string caps = e.run("\\dump_caps");
  for (const char* line : {"Model name:\tQUORVAN\n",
                           "Frequency range:\t100000 Hz - 2032000000 Hz, step 100 Hz\n",
                           "Mode list: AM CW USB LSB FM WFM\n",
                           "Filters: AM=6000 CW=500 USB=2400 LSB=2400 FM=12500 WFM=180000\n",
                           "Get level: ATT STRENGTH\n", "Set level: ATT\n"})
    EXPECT_NE(caps.find(line), std::string::npos) << line;
  EXPECT_EQ(caps.find("RPRT"), std::string::npos);
  EXPECT_EQ(e.run("1"), caps);
}

}  // namespace
