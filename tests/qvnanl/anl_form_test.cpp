// The command line, the parameter and sample-count forms, and the frequency arithmetic.
#include "anl_fixture.h"
#include "screenlib/frames.h"

using namespace qvnanl;

// Guards against the program running without its arguments, or choosing the wrong port.
TEST_F(AnlTest, CommandLineChoosesPortAndDelay) {
  struct Row {
    std::vector<std::string> args;
    int code;
    int porta, ind_dati, ind_modo, rit;
  };
  const Row rows[] = {
      {{"qvnanl", "0", "10"}, 0, 0, 0x3F8, 0x3FC, 10},
      {{"qvnanl", "1", "25"}, 0, 1, 0x2F8, 0x2FC, 25},
      {{"qvnanl", "X", "7"}, 0, 1, 0x2F8, 0x2FC, 7},
      {{"qvnanl", "0", "abc"}, 0, 0, 0x3F8, 0x3FC, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args[1] + " " + r.args[2]);
    auto p0 = std::make_unique<LevelPort>(), p1 = std::make_unique<LevelPort>();
    LevelPort &com1 = *p0, &com2 = *p1;
    platform::set_serial_port(0, std::move(p0));
    platform::set_serial_port(1, std::move(p1));
    env.keys.keys({platform::key::Esc});  // leaves the first form at once
    EXPECT_EQ(run(r.args), r.code);
    EXPECT_EQ(rs232.porta, r.porta);
    EXPECT_EQ(rs232.ind_dati, r.ind_dati);
    EXPECT_EQ(rs232.ind_modo, r.ind_modo);
    EXPECT_EQ(rs232.rit, r.rit);
    EXPECT_EQ((r.porta == 0 ? com1 : com2).inits, std::vector<uint8_t>{0xC7});
    EXPECT_TRUE((r.porta == 0 ? com2 : com1).inits.empty());
  }
}

// Guards against the port's error text swallowing the key that dismisses it: the operator
// meant that key for the first form.
TEST_F(AnlTest, PortErrorGivesWayToAKeyAndLeavesItForTheForm) {
  struct Unopenable : LevelPort {
    bool init(uint8_t) override { return false; }
    std::string error() const override { return "Porta COM1 (QVN_COM1=/dev/ttyS0): non esiste"; }
  };
  platform::set_serial_port(0, std::make_unique<Unopenable>());
  env.keys.key_at(300, platform::key::Esc);  // leaves the first form
  EXPECT_EQ(run(), 0);  // the script running dry would fail the run
  EXPECT_EQ(env.keys.remaining(), 0u);
}

// Guards against the program starting without its two arguments.
TEST_F(AnlTest, FewerThanTwoArgumentsShowTheUsageAndEndWithCode1) {
  for (auto args : {std::vector<std::string>{"qvnanl"}, std::vector<std::string>{"qvnanl", "0"}}) {
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(env.row(1), std::string(80, ' '));
    EXPECT_NE(env.row(3).find("By T.Brugola"), std::string::npos);
    EXPECT_NE(env.row(3).find("USO non ammesso ...."), std::string::npos);
    EXPECT_TRUE(port->inits.empty());
  }
}

// Guards against the kHz and Hz limits at the ends of the range not following the MHz.
TEST_F(AnlTest, KilohertzAndHertzFollowTheMegahertz) {
  struct Row {
    const char *mhz, *khz, *hz;
    const char* message;  // shown when the field refuses; nullptr when accepted
    const char* freq;
  };
  const Row rows[] = {
      {"0000", "099", "0", "Error, number must be between 100 and 999.", nullptr},
      {"0000", "100", "0", nullptr, "T0000.100.0N"},
      {"0000", "999", "9", nullptr, "T0000.999.9N"},
      {"2032", "001", "0", "Error, number must be between 0 and 0.", nullptr},
      {"2032", "000", "1", "Error, number must be between 0 and 0.", nullptr},
      {"2032", "000", "0", nullptr, "T2032.000.0N"},
      {"0145", "000", "0", nullptr, "T0145.000.0N"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.mhz) + " " + r.khz + " " + r.hz);
    env.keys.type(std::string(r.mhz) + "\r" + r.khz + "\r" + r.hz + "\rN\rK\r025\rN\r");
    env.keys.keys({platform::key::Esc});  // leaves the sample count
    if (r.message) {
      // The refused field waits for a correction, with the message on row 25.
      EXPECT_THROW(run(), platform::ScriptExhausted);
      EXPECT_NE(env.row(25).find(r.message), std::string::npos) << env.row(25);
      continue;
    }
    EXPECT_EQ(run(), 0);
    EXPECT_STREQ(freq, r.freq);
    EXPECT_EQ(step_int, 250);
  }
}

// Guards against a hertz step that the receiver cannot take, and wrong step conversions.
TEST_F(AnlTest, HertzStepsAreOnly100_300_600_900) {
  env.keys.type("0145\r000\r0\rN\rH\r200\r");
  EXPECT_THROW(run(), platform::ScriptExhausted);
  EXPECT_NE(env.row(25).find("Lo STEP puo` essere  100,300,600 o 900 Hz"), std::string::npos);
  EXPECT_NE(env.row(14).find("(100,300,600,900)"), std::string::npos);

  struct Row {
    const char *unita, *step;
    long step_int;
  };
  for (Row r : {Row{"H", "300", 3}, Row{"H", "900", 9}, Row{"K", "025", 250}, Row{"K", "999", 9990}}) {
    SCOPED_TRACE(std::string(r.unita) + r.step);
    env.keys.type(std::string("0145\r000\r0\rN\r") + r.unita + "\r" + r.step + "\rN\r");
    env.keys.keys({platform::key::Esc});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(step_int, r.step_int);
    EXPECT_STREQ(Step, r.unita);
  }
  // 200 is asked for again until 300 comes.
  env.keys.type("0145\r000\r0\rN\rH\r200\r");
  env.keys.keys({platform::key::CtrlBackspace});
  env.keys.type("300\rN\r");
  env.keys.keys({platform::key::Esc});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(step_int, 3);
}

// Guards against a form with an empty field being taken, an exit status that says all went
// well, and the form left under the shell's prompt.
TEST_F(AnlTest, AnEmptyFieldRefusesTheForm) {
  env.keys.type("0145\r000\r0\rN\r\r025\rN\r");  // the unit left empty
  env.keys.keys({platform::key::Enter});         // the key after the error signal
  std::string row25;
  platform::set_key_pump([&] { row25 = platform::screen().row_text(25); });
  EXPECT_EQ(run(), 1);
  platform::set_key_pump(nullptr);
  EXPECT_NE(row25.find("Dati NON validi, tutti i campi vanno compilati.   Enter per terminare."),
            std::string::npos);
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(env.row(y), std::string(80, ' ')) << "row " << y;
  int high = 0;
  for (const auto& e : env.speaker.events) high += e.hz == 2000;
  EXPECT_EQ(high, 10);
  EXPECT_TRUE(port->tunes.empty());
}

// Guards against the attenuator and mode letters landing in the wrong places.
TEST_F(AnlTest, AttenuatorAnswerBecomesTheCommandLetter) {
  env.keys.type("1950\r101\r0\rA\rK\r100\rS\r");
  env.keys.keys({platform::key::Esc});
  EXPECT_EQ(run(), 0);
  EXPECT_STREQ(freq, "R1950.101.0A");
  EXPECT_STREQ(Attenuatore, "R");
  EXPECT_STREQ(Modo, "A");
  EXPECT_EQ(freq_int, 19501010);
}

// Guards against a sample count outside 100..600, or an empty one, being taken.
TEST_F(AnlTest, SampleCountMustLieBetween100And600) {
  const std::string fields = "0145\r000\r0\rN\rK\r025\rN\r";
  env.keys.type(fields + "700\r");
  EXPECT_THROW(run(), platform::ScriptExhausted);
  EXPECT_NE(env.row(25).find("Error, number must be between 100 and 600."), std::string::npos);
  EXPECT_NE(env.row(10).find(" Inserisci un numero di campionamenti "), std::string::npos);
  EXPECT_NE(env.row(11).find(" compreso tra 100 e 600 "), std::string::npos);

  // Emptied, the field is asked for again, starting from 100 once more.
  env.keys.type(fields);
  env.keys.keys({platform::key::CtrlBackspace, platform::key::Enter});
  EXPECT_THROW(run(), platform::ScriptExhausted);
  EXPECT_EQ(env.text(29, 11, 3), "100");

  env.keys.type(fields);
  env.keys.keys({platform::key::CtrlBackspace, platform::key::Enter});
  env.keys.type("600\r");
  type_at(env.clock.now_ms() + kAfterSweep, "\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(num_camp, 600);
  EXPECT_EQ(port->tunes.size(), 601u);
  EXPECT_EQ(freq_mem[601], 1450000 + 600 * 250);  // the last plotted column has its entry too
}

// Guards against steps beyond the limits changing the frequency.
TEST_F(AnlTest, StepsBeyondTheLimitsAreRefused) {
  anl_reset();
  Attenuatore[0] = 'T';
  Modo[0] = 'N';
  freq_int = 20319000;
  step_int = 2000;
  rig_freq();
  EXPECT_EQ(incfreq(), 1);
  EXPECT_EQ(freq_int, 20319000);
  EXPECT_STREQ(freq, "T2031.900.0N");
  EXPECT_NE(env.row(25).find("La frequenza massima ammessa e di 2032 MHz"), std::string::npos);

  freq_int = 1500;
  step_int = 1000;
  rig_freq();
  EXPECT_EQ(decfreq(), 1);
  EXPECT_EQ(freq_int, 1500);
  EXPECT_STREQ(freq, "T0000.150.0N");
  EXPECT_NE(env.row(25).find("La frequenza minima ammessa e di 100 Hz"), std::string::npos);

  step_int = 500;
  EXPECT_EQ(decfreq(), 0);
  EXPECT_STREQ(freq, "T0000.100.0N");

  struct Row {
    long f;
    char att, modo;
    const char* testo;
  };
  for (Row r : {Row{20320000, 'R', 'W', "R2032.000.0W"}, Row{1455000, 'T', 'N', "T0145.500.0N"},
                Row{1000, 'T', 'N', "T0000.100.0N"}}) {
    freq_int = r.f;
    Attenuatore[0] = r.att;
    Modo[0] = r.modo;
    rig_freq();
    EXPECT_STREQ(freq, r.testo);
  }
}
