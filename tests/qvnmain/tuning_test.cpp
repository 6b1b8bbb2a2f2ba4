// Stepping, the parameter readers, the big digits, the signal meter and the found-frequency
// logs, on the test backends.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "qvnmain/num.h"
#include "qvnmain/rig.h"
#include "qvnmain/smt.h"
#include "sim/sim_port.h"
#include "tests/support/test_env.h"

namespace {

using platform::key::Enter;
using platform::key::Esc;

std::string trimmed(const std::string& s) {
  std::string r = s;
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

// ---- Stepping ----

// Guards the step arithmetic: carries, both range ends, the refusal bell and the letters.
TEST(Stepping, TableOfSteps) {
  struct Row {
    const char* before;
    int32_t count;
    bool up;
    const char *step, *val;
    const char* after;
    int32_t result;
    int bells;
  };
  const Row rows[] = {
      {"T0145.500.0A", 1455000, true, "K", "25", "T0145.525.0A", 1455250, 0},
      {"T0145.500.0A", 1455000, true, "H", "300", "T0145.500.3A", 1455003, 0},
      {"T0145.999.9A", 1459999, true, "H", "100", "T0146.000.0A", 1460000, 0},
      {"T2031.999.0A", 20319990, true, "K", "1", "T2032.000.0A", 20320000, 0},
      {"T2032.000.0A", 20320000, true, "H", "100", "T2032.000.0A", 20320000, 1},
      {"T2032.000.0A", 20320000, true, "K", "999", "T2032.000.0A", 20320000, 1},
      {"T0000.105.0A", 1050, false, "K", "5", "T0000.100.0A", 1000, 0},
      {"T0000.100.0A", 1000, false, "H", "100", "T0000.100.0A", 1000, 1},
      {"T0000.100.0A", 1000, false, "K", "1", "T0000.100.0A", 1000, 1},
      // Letters survive; "H" 150 moves by one unit (integer division).
      {"R0145.500.0U", 1455000, true, "H", "150", "R0145.500.1U", 1455001, 0},
      {"R0146.000.0W", 1460000, false, "H", "100", "R0145.999.9W", 1459999, 0},
      // Three MHz digits come back as four.
      {"T145.500.0N", 1455000, true, "K", "25", "T0145.525.0N", 1455250, 0},
      {"T145.500.0N", 1455000, false, "K", "999", "T0144.501.0N", 1445010, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.before) + (r.up ? " up " : " down ") + r.step + " " + r.val);
    TestEnv env;
    char freq[20];
    std::snprintf(freq, sizeof freq, "%s", r.before);
    int32_t got = r.up ? inc_freq(freq, r.count, r.step, r.val) : dec_freq(freq, r.count, r.step, r.val);
    EXPECT_EQ(got, r.result);
    EXPECT_STREQ(freq, r.after);
    EXPECT_EQ(env.speaker.bells(), r.bells);
  }
}

// ---- Parameter readers ----

// The count comes from the file and the string lands in the caller's holder.
TEST(Readers, FrequencyFilesAreReadBack) {
  TestEnv env;
  env.write("qvn.f1", "T1950.101.0A");
  env.write("qvn.f2", "R0145.500.0N\r\n");
  char f[20] = "";
  EXPECT_EQ(r_freq(f), 19501010);
  EXPECT_STREQ(f, "T1950.101.0A");
  EXPECT_EQ(r_freq2(f), 1455000);
  EXPECT_STREQ(f, "R0145.500.0N");
  EXPECT_EQ(env.speaker.bells(), 0);
}

// A file whose name differs only in case is the same file.
TEST(Readers, NamesDifferingInCaseAreFound) {
  TestEnv env;
  env.write("QVN.F1", "T0088.100.0W");
  env.write("Qvn.Stp", "H 600");
  char f[20] = "", step[2] = "", val[6] = "";
  EXPECT_EQ(r_freq(f), 881000);
  EXPECT_EQ(r_step(step, val), 1);
  EXPECT_STREQ(step, "H");
  EXPECT_STREQ(val, "600");
}

// Missing, short or garbled files must never yield a frequency: message, bell, one key.
TEST(Readers, UnreadableFrequencyFilesAreRefused) {
  const struct {
    const char* content;  // nullptr: no file
  } cases[] = {{nullptr}, {""}, {"T1950"}, {"T19x0.101.0A"}, {"T1950,101.0A"}, {"X1950.101.0A"},
               {"T1950.101.0Q"}, {"T2040.000.0A"}, {"T0000.099.9A"}, {"T145.500.0N"},
               {"\x01\xFF garbage bytes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(missing)");
    TestEnv env;
    if (c.content) env.write("qvn.f1", c.content);
    env.keys.keys({Enter});
    char f[20] = "untouched";
    EXPECT_EQ(r_freq(f), -1);
    EXPECT_STREQ(f, "untouched");
    EXPECT_EQ(env.speaker.bells(), 1);
    EXPECT_EQ(env.keys.remaining(), 0u);
    EXPECT_EQ(trimmed(env.row(25)), "");
    EXPECT_EQ(env.attr(2, 25), 0x74);  // the message was there, red on light grey
  }
}

// Each reader names its own file while it waits for the key.
TEST(Readers, MessageNamesTheFile) {
  TestEnv env;
  char f[20], step[2], val[6];
  EXPECT_THROW(r_freq(f), platform::ScriptExhausted);
  EXPECT_NE(env.row(25).find(" NON posso aprire il file  < QVN.F1 >.  ENTER per continuare "),
            std::string::npos);
  EXPECT_THROW(r_freq2(f), platform::ScriptExhausted);
  EXPECT_NE(env.row(25).find("< QVN.F2 >."), std::string::npos);
  EXPECT_THROW(r_step(step, val), platform::ScriptExhausted);
  EXPECT_NE(env.row(25).find("< QVN.STP >."), std::string::npos);
}

// The step file: letter, blank, value; anything that gives no usable step is refused.
TEST(Readers, StepFile) {
  TestEnv env;
  char step[2] = "", val[6] = "";
  env.write("qvn.stp", "K 25");
  EXPECT_EQ(r_step(step, val), 1);
  EXPECT_STREQ(step, "K");
  EXPECT_STREQ(val, "25");
  env.write("qvn.stp", "H 12345");
  EXPECT_EQ(r_step(step, val), 1);
  EXPECT_STREQ(val, "12345");

  for (const char* bad : {"", "K", "K ", "K25", "X 25", "K abc", "K 0", "K 123456", "k 25"}) {
    SCOPED_TRACE(bad);
    env.write("qvn.stp", bad);
    env.keys.keys({Enter});
    std::snprintf(val, sizeof val, "keep");
    EXPECT_EQ(r_step(step, val), -1);
    EXPECT_STREQ(val, "keep");
  }
}

// ---- Big digits ----

// The 12-character layout: cells at 2, 12, ..., 72, dots at 40 and 70, unit names below.
TEST(BigDigits, TwelveCharacters) {
  TestEnv env;
  vis_freq("T1950.101.0A");
  EXPECT_EQ(env.rows(2, 6),
            "   █       █▀▀█      █▀▀▀      █▀▀█        █       █▀▀█        █       █▀▀█\n"
            "   █       █▄▄█      █▄▄▄      █  █        █       █  █        █       █  █\n"
            "   █          █         █      █  █        █       █  █        █       █  █\n"
            "   ▀          ▀      ▀▀▀▀      ▀▀▀▀    ▀   ▀       ▀▀▀▀        ▀     ▀ ▀▀▀▀\n"
            "                 MHz                             KHz                    Hz");
  EXPECT_EQ(env.attr(2, 2), 0x0E);   // yellow on black
  EXPECT_EQ(env.attr(40, 5), 0x0E);  // the dot
  EXPECT_EQ(env.attr(18, 6), 0x0E);
}

// All eleven glyphs, code by code, through a string that uses every digit.
TEST(BigDigits, GlyphCodes) {
  const std::array<std::array<std::array<uint8_t, 4>, 4>, 10> glyphs = {{
      {{{219, 223, 223, 219}, {219, 32, 32, 219}, {219, 32, 32, 219}, {223, 223, 223, 223}}},
      {{{32, 32, 219, 32}, {32, 32, 219, 32}, {32, 32, 219, 32}, {32, 32, 223, 32}}},
      {{{223, 223, 223, 219}, {220, 220, 220, 219}, {219, 32, 32, 32}, {223, 223, 223, 223}}},
      {{{223, 223, 223, 219}, {220, 220, 220, 219}, {32, 32, 32, 219}, {223, 223, 223, 223}}},
      {{{219, 32, 32, 219}, {219, 220, 220, 219}, {32, 32, 32, 219}, {32, 32, 32, 223}}},
      {{{219, 223, 223, 223}, {219, 220, 220, 220}, {32, 32, 32, 219}, {223, 223, 223, 223}}},
      {{{219, 223, 223, 223}, {219, 220, 220, 220}, {219, 32, 32, 219}, {223, 223, 223, 223}}},
      {{{219, 223, 223, 219}, {32, 32, 32, 219}, {32, 32, 32, 219}, {32, 32, 32, 223}}},
      {{{219, 223, 223, 219}, {219, 220, 220, 219}, {219, 32, 32, 219}, {223, 223, 223, 223}}},
      {{{219, 223, 223, 219}, {219, 220, 220, 219}, {32, 32, 32, 219}, {32, 32, 32, 223}}},
  }};
  TestEnv env;
  // Digits 0-7 in the eight cells, then 8 and 9 (and a blank, shown as 9) in a second string.
  const char* strings[] = {"T0123.456.7A", "T8989.898. A"};
  const int cells[] = {2, 12, 22, 32, 42, 52, 62, 72};
  for (const char* s : strings) {
    vis_freq(s);
    const std::string str(s);
    const std::string digits = str.substr(1, 4) + str.substr(6, 3) + str.substr(10, 1);
    for (int c = 0; c < 8; ++c) {
      const int d = digits[c] >= '0' && digits[c] <= '8' ? digits[c] - '0' : 9;
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
          SCOPED_TRACE(std::string(s) + " cell " + std::to_string(c) + " row " + std::to_string(r));
          EXPECT_EQ(env.screen().at(cells[c] + k, 2 + r).ch, glyphs[d][r][k]);
        }
    }
  }
  null(2, 2);
  EXPECT_EQ(env.text(2, 2, 4) + env.text(2, 5, 4), "        ");
  punto(10, 20);
  EXPECT_EQ(env.text(10, 20, 4), "   ▀");
}

// Shorter strings move right; only the 11-character layout wipes the old leftmost digit.
TEST(BigDigits, ShorterLayouts) {
  TestEnv env;
  vis_freq("T1950.101.0A");
  vis_freq("T950.202.0A");
  EXPECT_EQ(trimmed(env.row(2)),
            "           █▀▀█      █▀▀▀      █▀▀█      ▀▀▀█      █▀▀█      ▀▀▀█      █▀▀█");
  vis_freq("T1111.111.1A");
  vis_freq("T95.202.0A");
  // Cells 23 and 33 for the MHz, 43/53/63 and 73; the old digits at 2 and 12 stay.
  EXPECT_EQ(env.text(2, 2, 4), "  █ ");
  EXPECT_EQ(env.text(23, 2, 4), "█▀▀█");
  EXPECT_EQ(env.text(33, 2, 4), "█▀▀▀");
  EXPECT_EQ(env.text(73, 2, 4), "█▀▀█");
  vis_freq("T5.202.0A");
  EXPECT_EQ(env.text(33, 2, 4), "█▀▀▀");
  EXPECT_EQ(env.text(43, 2, 4), "▀▀▀█");
  EXPECT_EQ(env.text(73, 2, 4), "█▀▀█");
  // Leading zeros are drawn.
  vis_freq("T0000.100.0A");
  EXPECT_EQ(env.text(2, 2, 4), "█▀▀█");
  EXPECT_EQ(env.text(32, 2, 4), "█▀▀█");
}

// ---- Signal meter ----

std::string bar(const TestEnv& env) { return env.text(32, 15, 34); }
std::string segments(int n) {
  std::string s;
  for (int i = 0; i < 2 * n; ++i) s += "▒";
  return s + std::string(static_cast<size_t>(34 - 2 * n), ' ');
}

// The box, the scale and the bar for single replies; a miss leaves the bar.
TEST(Meter, BoxAndBar) {
  TestEnv env;
  vis_smitter();
  EXPECT_EQ(env.text(30, 12, 38), "╔════════════════════════════════════╗");
  EXPECT_EQ(env.text(30, 13, 38), "║              SEGNALE               ║");
  EXPECT_EQ(env.text(30, 14, 38), "║    1    3     5     7     9   9+   ║");
  EXPECT_EQ(env.text(30, 16, 38), "╚════════════════════════════════════╝");
  EXPECT_EQ(env.attr(31, 15), 0x2E);

  const struct {
    int16_t reply;
    int segs;
  } steps[] = {{'A', 1}, {'P', 16}, {'C', 3}, {'Q', 3}, {'%', 3}, {'@', 3}, {0, 3}, {'H', 8}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.reply);
    vis_segnale2(s.reply);
    EXPECT_EQ(bar(env), segments(s.segs));
  }
  // Segments are console output; blanks keep what colour the cell has, so the slot after "P"
  // stays green.
  EXPECT_EQ(env.attr(32, 15), env.screen().console_attr());
  EXPECT_EQ(env.attr(64, 15), 0x2E);
}

// The miss counter: with 1000 the first miss before a level blanks; later 51 misses in a row
// blank; with 9 the first blank comes after 42.
TEST(Meter, MissCounter) {
  TestEnv env;
  vis_smitter();
  vis_segnale2('F');
  int16_t mancate = MANCATE_SMITTER;
  aggiorna_segnale('%', mancate);
  EXPECT_EQ(bar(env), segments(0));
  EXPECT_EQ(mancate, 0);
  aggiorna_segnale('D', mancate);
  EXPECT_EQ(bar(env), segments(4));
  for (int i = 0; i < 50; ++i) aggiorna_segnale('\r', mancate);
  EXPECT_EQ(bar(env), segments(4));
  aggiorna_segnale('\r', mancate);
  EXPECT_EQ(bar(env), segments(0));

  mancate = MANCATE_MANUALE;
  vis_segnale2('D');
  for (int i = 0; i < 41; ++i) aggiorna_segnale('Z', mancate);
  EXPECT_EQ(bar(env), segments(4));
  aggiorna_segnale('Z', mancate);
  EXPECT_EQ(bar(env), segments(0));
}

// A meter update changes only the bar's cells, and only those whose content differs.
TEST(Meter, UpdateTouchesOnlyChangedBarCells) {
  TestEnv env;
  vis_smitter();
  vis_segnale2('C');
  std::vector<platform::Cell> before(env.screen().data(), env.screen().data() + 2000);
  vis_segnale2('E');
  std::vector<int> changed;
  for (int i = 0; i < 2000; ++i)
    if (!(env.screen().data()[i] == before[i])) changed.push_back(i);
  const std::vector<int> expected = {14 * 80 + 37, 14 * 80 + 38, 14 * 80 + 39, 14 * 80 + 40};
  EXPECT_EQ(changed, expected);
}

// The interactive meter only asks for levels, rings once for another key, ends on ESC and
// leaves its area and the message line blank.
TEST(Meter, InteractiveMeter) {
  TestEnv env;
  link_reset();
  sim::SimOptions opt;
  opt.receiver.fixed_level = 'K';
  sim::SimPort& port = sim::install_sim(0, opt);
  env.keys.key_at(500, 'x').key_at(1000, Esc);
  smitter();
  EXPECT_EQ(env.speaker.bells(), 1);
  const std::string sent = port.sent();
  ASSERT_FALSE(sent.empty());
  for (size_t i = 0; i < sent.size(); i += 2) ASSERT_EQ(sent.substr(i, 2), "Y\r") << i;
  for (int y = 12; y <= 16; ++y) EXPECT_EQ(env.text(30, y, 39), std::string(39, ' ')) << y;
  EXPECT_EQ(trimmed(env.row(25)), "");
  EXPECT_EQ(env.attr(2, 25), 0x70);  // the message was black on light grey
}

// While it runs, the bar follows the receiver.
TEST(Meter, InteractiveMeterShowsTheLevel) {
  TestEnv env;
  link_reset();
  sim::SimOptions opt;
  opt.receiver.fixed_level = 'E';
  sim::install_sim(0, opt);
  EXPECT_THROW(smitter(), platform::ScriptExhausted);
  EXPECT_EQ(bar(env), segments(5));
  EXPECT_NE(env.row(25).find(" < ESC >  per terminare "), std::string::npos);
}

// ---- Found-frequency logs ----

// The exact lines: CR LF ends, no leading zeros in the date, two digits in the time.
TEST(Logs, LineFormats) {
  TestEnv env;  // the virtual clock stands at 5 March 1994, 14:07:09
  salva_f("T1950.101.0A");
  const std::string db = env.read("QVNTMP.DB");
  EXPECT_EQ(db, "T1950.101.0A  DATA 5-3-1994  ORA 14:07 \r\n");
  EXPECT_EQ(db.size() - 2, 39u);
  salva_s("T0145.500.0N");
  salva_sing("T0145.500.0N", "OFF");
  salva_sing("T0145.500.0N", "ON");
  EXPECT_EQ(env.read("QVNTMP.TMP"),
            "T0145.500.0N  DATA 5-3-1994  ORA 14:07:09 \r\n"
            "T0145.500.0N  DATA 5-3-1994  ORA 14:07:09    OFF\r\n"
            "T0145.500.0N  DATA 5-3-1994  ORA 14:07:09    ON\r\n");
  // The notices are blanked again with plain output.
  EXPECT_EQ(env.text(15, 20, 50), std::string(50, ' '));
  EXPECT_EQ(env.attr(15, 20), 0x34);
}

// Two-digit day and month give the 41-character line.
TEST(Logs, TwoDigitDate) {
  TestEnv env;
  env.clock.advance(uint64_t{282} * 86400000);  // 12 December
  salva_f("T1950.101.0A");
  EXPECT_EQ(env.read("QVNTMP.DB"), "T1950.101.0A  DATA 12-12-1994  ORA 14:07 \r\n");
}

// Sorted before each append: the new line stands last until the next call sorts it in;
// qvntmp.bak holds the sorted file as it was before the append.
TEST(Logs, SortOrderAcrossThreeCalls) {
  TestEnv env;
  const std::string tail = "  DATA 5-3-1994  ORA 14:07 \r\n";
  salva_f("T1950.101.0A");
  salva_f("T0145.500.0N");
  EXPECT_EQ(env.read("QVNTMP.DB"), "T1950.101.0A" + tail + "T0145.500.0N" + tail);
  salva_f("T0888.000.0W");
  EXPECT_EQ(env.read("QVNTMP.DB"),
            "T0145.500.0N" + tail + "T1950.101.0A" + tail + "T0888.000.0W" + tail);
  EXPECT_EQ(env.read("qvntmp.bak"), "T0145.500.0N" + tail + "T1950.101.0A" + tail);
}

// A file of another spelling is the same file: its lines are kept and it is rewritten.
TEST(Logs, ExistingFileOfOtherCase) {
  TestEnv env;
  env.write("qvntmp.db", "T0500.000.0A old\n");
  salva_f("T0100.000.0A");
  EXPECT_FALSE(env.exists("QVNTMP.DB"));
  EXPECT_EQ(env.read("qvntmp.db"), "T0500.000.0A old\r\nT0100.000.0A  DATA 5-3-1994  ORA 14:07 \r\n");
}

// A log that cannot be written: message, bell, a key, the caller goes on; nothing is lost.
TEST(Logs, UnwritableLog) {
  TestEnv env;
  std::filesystem::create_directory(env.dir / "QVNTMP.TMP");
  env.keys.keys({Enter});
  salva_s("T0145.500.0N");
  EXPECT_EQ(env.speaker.bells(), 1);
  EXPECT_EQ(env.keys.remaining(), 0u);
  EXPECT_EQ(env.attr(2, 25), 0x34);
  // The notice stays on rows 20-21 when nothing was written.
  EXPECT_EQ(env.text(15, 20, 50), " Sto salvando FREQUENZA, DATA e ORA in QVNTMP.TMP ");
}

// The rewrite of QVNTMP.DB never loses a line: when the new file cannot be put in place the
// old one is left whole and the error is shown.
TEST(Logs, FailedRewriteKeepsTheOldFile) {
  TestEnv env;
  env.write("QVNTMP.DB", "T0500.000.0A\r\nT0100.000.0A\r\n");
  // The sorted copy cannot be written: a folder stands in its way.
  std::filesystem::create_directory(env.dir / "qvntmp.bak");
  env.keys.keys({Enter});
  salva_f("T0200.000.0A");
  EXPECT_EQ(env.read("QVNTMP.DB"), "T0500.000.0A\r\nT0100.000.0A\r\n");
  EXPECT_EQ(env.speaker.bells(), 1);
  EXPECT_EQ(env.attr(2, 25), 0x34);
  EXPECT_THROW(
      {
        salva_f("T0200.000.0A");
      },
      platform::ScriptExhausted);
  EXPECT_EQ(trimmed(env.row(25)),
            "       ERRORE non posso aprire il file QVNTMP.DB     ENTER per terminare.");
}

}  // namespace
