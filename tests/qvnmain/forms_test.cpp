// The tuning forms with scripted keys: what they accept, refuse, echo and write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/terminal/keyboard.h"
#include "qvnmain/lib.h"
#include "tests/support/test_env.h"

namespace {

// A fresh tuning state per test, as at every start of the program.
struct Forms : ::testing::Test {
  TestEnv env;
  Forms() { tuning = TuningState{}; }
  bool has(int y, const std::string& text) const { return env.row(y).find(text) != std::string::npos; }
  bool blank(int x, int y1, int y2, int n) const {
    for (int y = y1; y <= y2; ++y)
      if (env.text(x, y, n) != std::string(static_cast<size_t>(n), ' ')) return false;
    return true;
  }
};

// ---- F1 ----

// Guards the lower end: exactly 100 kHz is a valid F1 and builds R0000.100.0N.
TEST_F(Forms, F1AtTheMinimumIsAccepted) {
  env.keys.type("N0\r1000S\r");
  EXPECT_EQ(in_freq(" F1 ", 1), 1);
  EXPECT_STREQ(tuning.Freq, "R0000.100.0N");
  EXPECT_EQ(tuning.Freq_int, 1000);
  EXPECT_STREQ(tuning.MHz, "0000");
  EXPECT_EQ(env.read("qvn.f1"), "R0000.100.0N");
  EXPECT_EQ(env.speaker.bells(), 0);
  EXPECT_TRUE(blank(4, 6, 15, 32));  // canc 1 clears the form
}

// The layout and the echoes: values in decimal, the mode and attenuator as typed.
TEST_F(Forms, F1LayoutAndEchoes) {
  env.keys.type("W88\r5\r0N");
  EXPECT_THROW(in_freq(" F1 ", 0), platform::ScriptExhausted);  // stops in the confirmation
  EXPECT_EQ(env.text(4, 6, 32), "╔═══ F1 ═══════════════════════╗");
  EXPECT_EQ(env.text(10, 9, 19), " Modo  (ACNWLU)  W ");
  EXPECT_EQ(env.text(10, 10, 20), " MHz  (max 2032) 88 ");
  EXPECT_EQ(env.text(10, 11, 20), " KHz ........... 5  ");
  EXPECT_EQ(env.text(10, 12, 18), " Hz  ........... 0");
  EXPECT_EQ(env.text(10, 13, 18), " Attenuatore S/N N");
  EXPECT_EQ(env.text(5, 15, 21), " Dati corretti (S)/N ");
  EXPECT_EQ(env.attr(5, 15), 0x74);
  EXPECT_EQ(env.attr(8, 6), 0x20);   // title black on green
  EXPECT_EQ(env.attr(27, 10), 0x2E); // echo yellow on green
  EXPECT_TRUE(has(25, " ENTER e` equivalente a S (Si);  N (No)."));
}

// Below 100 kHz: the minimum message, a beep, a key, then a new attempt from scratch.
TEST_F(Forms, F1BelowTheMinimumIsRefused) {
  env.keys.type("N0\r99\r9S\r");
  EXPECT_THROW(in_freq(" F1 ", 0), platform::ScriptExhausted);
  EXPECT_TRUE(has(25, " La frequenza minima ammessa e` 100 KHz.  ENTER per ripetere. "));
  EXPECT_EQ(env.attr(2, 25), 0x4E);
  EXPECT_EQ(env.speaker.bells(), 1);
  EXPECT_FALSE(env.exists("qvn.f1"));

  env.keys.type("A145\r5000N\r");
  EXPECT_EQ(in_freq(" F1 ", 0), 1);
  EXPECT_EQ(env.read("qvn.f1"), "T0145.500.0A");
}

// The upper end: 2032.000.0 is accepted, 2032.000.1 refused with the maximum message.
TEST_F(Forms, F1AtAndAboveTheMaximum) {
  env.keys.type("U2032\r0N\r");
  EXPECT_EQ(in_freq(" F1 ", 0), 1);
  EXPECT_EQ(tuning.Freq_int, 20320000);
  EXPECT_STREQ(tuning.Freq, "T2032.000.0U");

  env.keys.type("U2032\r1N\r");
  EXPECT_THROW(in_freq(" F1 ", 0), platform::ScriptExhausted);
  EXPECT_TRUE(has(25, " La frequenza massima ammessa e` 2032 MHz.  ENTER per ripetere. "));
  EXPECT_EQ(env.read("qvn.f1"), "T2032.000.0U");
}

// Fixed-set answers are asked again and, from the second entry on, each entry beeps.
TEST_F(Forms, LowerCaseModeAndAttenuatorAreAskedAgain) {
  env.keys.type("aqL145\r5\r0sxN\r");
  EXPECT_EQ(in_freq(" F1 ", 0), 1);
  // Mode: "q" and "L" are the 2nd and 3rd entries; attenuator: "x" and "N".
  EXPECT_EQ(env.speaker.bells(), 4);
  EXPECT_STREQ(tuning.Freq, "T0145.005.0L");
}

// Guards against typed text that is not a number reaching the command string: the fields
// keep the value their echo shows, and a negative value is asked again with a beep.
TEST_F(Forms, DigitFieldsKeepTheirValue) {
  const struct {
    const char* keys;
    const char* freq;
    int bells;
  } rows[] = {
      {"N145\r5O00N\r", "T0145.005.0N", 0},  // a letter O for a zero
      {"N 88\r+500N\r", "T0088.050.0N", 0},
      {"N-1\r145\r5000N\r", "T0145.500.0N", 1},
      {"N145\r-5\r500-N\r", "T0145.500.0N", 1},  // "-" alone is 0, not negative
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.keys);
    tuning = TuningState{};
    const int bells = env.speaker.bells();
    env.keys.type(r.keys);
    EXPECT_EQ(in_freq(" F1 ", 0), 1);
    EXPECT_EQ(env.read("qvn.f1"), r.freq);
    EXPECT_EQ(env.speaker.bells() - bells, r.bells);
  }
  env.keys.type("-1\r146\r-3\r0\r\r");
  EXPECT_EQ(in_freq2(" F2 ", 0), 1);
  EXPECT_EQ(env.read("qvn.f2"), "T0146.000.0N");
}

// Only ENTER or a capital S confirm; "s" starts the form again.
TEST_F(Forms, ConfirmationAnswers) {
  env.keys.type("N145\r5000Ns" "C7\r30\r0NS");
  EXPECT_EQ(in_freq(" F1 ", 0), 1);
  EXPECT_EQ(env.read("qvn.f1"), "T0007.030.0C");
  EXPECT_EQ(env.speaker.bells(), 0);
  EXPECT_EQ(env.text(26, 15, 4), " Si ");
}

// ESC in a field cancels: the notice, the form left on screen with canc 0, no file.
TEST_F(Forms, EscCancelsTheFrequencyForm) {
  env.keys.type("N\x1b");
  EXPECT_THROW(in_freq(" F1 ", 0), platform::ScriptExhausted);
  EXPECT_TRUE(has(25, "Inserimento dati ANNULLATO.     ENTER per continuare."));

  env.keys.type("N\x1b\r");
  EXPECT_EQ(in_freq(" F1 ", 0), -1);
  EXPECT_FALSE(env.exists("qvn.f1"));
  EXPECT_EQ(env.text(4, 6, 2), "╔═");
  EXPECT_EQ(env.text(10, 9, 17), " Modo  (ACNWLU)  ");

  env.keys.type("\x1b\r");
  EXPECT_EQ(in_freq(" F1 ", 1), -1);
  EXPECT_TRUE(blank(4, 6, 15, 32));
  EXPECT_FALSE(env.exists("qvn.f1"));
}

// ---- F2 ----

// F2 must lie above F1; it takes the hundreds digit 0 and F1's mode and attenuator.
TEST_F(Forms, F2) {
  env.keys.type("N145\r5000S\r");
  ASSERT_EQ(in_freq(" F1 ", 0), 1);
  env.keys.type("145\r500\r");
  EXPECT_THROW(in_freq2(" F2 ", 0), platform::ScriptExhausted);
  EXPECT_TRUE(has(25, " Freq_2 deve essere maggiore di Freq_1.  ENTER per ripetere. "));
  EXPECT_FALSE(env.exists("qvn.f2"));

  env.keys.type("146\r\r\r");  // a new call: the refused attempt ended in the wait
  EXPECT_EQ(in_freq2(" F2 ", 1), 1);
  EXPECT_STREQ(tuning.Freq2, "R0146.000.0N");
  EXPECT_STREQ(tuning.KHz2, "000");
  EXPECT_EQ(tuning.Freq_int2, 1460000);
  EXPECT_EQ(env.read("qvn.f2"), "R0146.000.0N");
  EXPECT_TRUE(blank(4, 17, 22, 32));

  env.keys.type("2033\r\r");
  EXPECT_THROW(in_freq2(" F2 ", 0), platform::ScriptExhausted);
  EXPECT_TRUE(has(25, " La frequenza massima ammessa e` 2032 MHz.  ENTER per ripetere. "));
}

// ---- Step ----

// "H" takes only 100, 300, 600 or 900, beeping from the second entry on.
TEST_F(Forms, StepInHertz) {
  env.keys.type("H150300\r");
  EXPECT_EQ(in_step(" STEP ", 1), 1);
  EXPECT_EQ(env.read("qvn.stp"), "H 300");
  EXPECT_EQ(env.speaker.bells(), 1);
  EXPECT_TRUE(blank(45, 5, 12, 33));
}

// "K" takes 1 to 999; 0 is refused with a beep. Unit answers outside K/H are asked again.
TEST_F(Forms, StepInKilohertz) {
  env.keys.type("kK0\r25\r");
  EXPECT_THROW(in_step(" STEP ", 0), platform::ScriptExhausted);
  EXPECT_EQ(env.text(48, 9, 25), " (1 .. 999) ......... 25 ");
  EXPECT_EQ(env.text(47, 11, 21), " Dati corretti (S)/N ");
  EXPECT_EQ(env.speaker.bells(), 2);  // the second unit entry, the refused 0
  env.keys.type("\x1bK-5\r25\r\r");  // ESC is only a wrong unit answer; -5 is below 1
  EXPECT_EQ(in_step(" STEP ", 0), 1);
  EXPECT_EQ(env.read("qvn.stp"), "K 25");
  EXPECT_STREQ(tuning.Step, "K");
  EXPECT_STREQ(tuning.Step_val, "25");
}

// ---- Mode and attenuator ----

// Both rewrite qvn.f1 from the F1 fields with the new letter and hand the letter back.
TEST_F(Forms, ModeAndAttenuatorRewriteF1) {
  env.keys.type("N145\r5000N\r");
  ASSERT_EQ(in_freq(" F1 ", 1), 1);
  char modo[2] = "", att[2] = "";
  env.keys.type("uL\r");
  EXPECT_EQ(in_modo(" Modo di ricezione ", 1, modo), 1);
  EXPECT_STREQ(modo, "L");
  EXPECT_EQ(env.read("qvn.f1"), "T0145.500.0L");
  EXPECT_TRUE(blank(46, 13, 17, 32));
  env.keys.type("S\r");
  EXPECT_EQ(in_attenuatore(" ATTENUATORE ", 1, att), 1);
  EXPECT_STREQ(att, "R");
  EXPECT_EQ(env.read("qvn.f1"), "R0145.500.0L");
  env.keys.type("N\r");
  EXPECT_EQ(in_attenuatore(" ATTENUATORE ", 0, att), 1);
  EXPECT_STREQ(att, "T");
  EXPECT_EQ(env.text(50, 19, 19), " Attenuatore S/N N ");
}

// ---- Waiting time ----

// 0 and 601 repaint the field, ESC asks again, and the value comes back; the area is cleared.
TEST_F(Forms, WaitingTime) {
  env.keys.type("0\r601\x1b" "30\r\r");
  EXPECT_EQ(in_ritardo(), 30);
  EXPECT_TRUE(blank(48, 17, 21, 30));
  EXPECT_EQ(env.keys.remaining(), 0u);

  env.keys.type("45\r");
  EXPECT_THROW(in_ritardo(), platform::ScriptExhausted);
  EXPECT_EQ(env.text(55, 17, 15), "Tempo di Attesa");
  EXPECT_EQ(env.text(50, 19, 19), " Ritardo ....... 45");
}

// ---- Saving ----

// A parameter file that cannot be created is reported; the form still ends as saved.
TEST_F(Forms, UncreatableParameterFile) {
  std::filesystem::create_directory(env.dir / "qvn.stp");
  env.keys.type("K5\r\r");
  EXPECT_THROW(in_step(" STEP ", 0), platform::ScriptExhausted);
  EXPECT_TRUE(has(25, " NON posso creare il file  < qvn.stp > .  ENTER per continuare."));
  EXPECT_EQ(env.attr(2, 25), 0x74);
  env.keys.type("K5\r\r\r");
  EXPECT_EQ(in_step(" STEP ", 0), -1);
}

// A frequency that could not be saved is not reported as entered, so nothing goes on with the
// old file's frequency.
TEST_F(Forms, UnsavedFrequencyIsNotAccepted) {
  env.write("qvn.f1", "T0430.000.0W");
  std::filesystem::create_directory(env.dir / "qvn.f2");
  env.keys.type("N145\r0000N\r");
  EXPECT_EQ(in_freq(" F1 ", 1), 1);
  env.keys.type("146\r000\r\r");
  EXPECT_EQ(in_freq2(" F2 ", 1), -1);
  EXPECT_TRUE(blank(4, 17, 22, 32));
}

// salva writes exactly what the name asks for, with no line end.
TEST_F(Forms, SalvaContents) {
  std::snprintf(tuning.Freq, sizeof tuning.Freq, "T0145.500.0N");
  std::snprintf(tuning.Freq2, sizeof tuning.Freq2, "T0146.000.0N");
  std::snprintf(tuning.Step, sizeof tuning.Step, "H");
  std::snprintf(tuning.Step_val, sizeof tuning.Step_val, "600");
  EXPECT_EQ(salva("qvn.f1"), 1);
  EXPECT_EQ(salva("qvn.f2"), 1);
  EXPECT_EQ(salva("qvn.stp"), 1);
  EXPECT_EQ(env.read("qvn.f1"), "T0145.500.0N");
  EXPECT_EQ(env.read("qvn.f2"), "T0146.000.0N");
  EXPECT_EQ(env.read("qvn.stp"), "H 600");
}

// The command string from the fields: zeros before short texts, R only for "S".
TEST_F(Forms, CommandStringFromFields) {
  const struct {
    const char *att, *mhz, *khz, *hz, *modo, *freq;
    int32_t count;
  } rows[] = {
      {"N", "145", "5", "0", "N", "T0145.005.0N", 1450050},
      {"S", "1", "10", "3", "A", "R0001.010.3A", 10103},
      {"s", "2032", "000", "0", "U", "T2032.000.0U", 20320000},
      {"S", "0000", "100", "0", "N", "R0000.100.0N", 1000},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.freq);
    std::snprintf(tuning.Attenuatore, sizeof tuning.Attenuatore, "%s", r.att);
    std::snprintf(tuning.MHz, sizeof tuning.MHz, "%s", r.mhz);
    std::snprintf(tuning.KHz, sizeof tuning.KHz, "%s", r.khz);
    std::snprintf(tuning.Hz, sizeof tuning.Hz, "%s", r.hz);
    std::snprintf(tuning.Modo, sizeof tuning.Modo, "%s", r.modo);
    rig_freq();
    EXPECT_STREQ(tuning.Freq, r.freq);
    EXPECT_EQ(rig_freq_int(), r.count);
  }
}

}  // namespace
