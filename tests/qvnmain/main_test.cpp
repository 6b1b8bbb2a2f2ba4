// qvnmain's spine run in-process with scripted keys: the banner, the menus' wraps, beeps and
// ESC, the dispatch of choices to command lines, the port choice and the closing screen.
#include "qvnmain/main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/grafica.h"
#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/link.h"
#include "sim/sim_port.h"
#include "tests/support/test_env.h"

namespace {

namespace key = platform::key;
using Keys = std::vector<uint16_t>;

// From the main menu as it opens (on File): Up goes to FINE, ENTER ends the program.
const Keys kFine = {key::Up, key::Enter};

// One run of the program: the test backends and the simulated receiver on both ports.
struct Program {
  TestEnv env;
  sim::SimPort& com1 = sim::install_sim(0);
  sim::SimPort& com2 = sim::install_sim(1);

  void script(const Keys& ks) {
    for (uint16_t k : ks) env.keys.keys({k});
  }
  // Runs the whole program to FINE.
  void run(const Keys& ks) {
    script(ks);
    script(kFine);
    EXPECT_EQ(qvnmain_run(0, nullptr), 0);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
  // Runs the program until the keys are used up and it sits in a menu, to look at the screen.
  void run_to_menu(const Keys& ks) {
    script(ks);
    EXPECT_THROW(qvnmain_run(0, nullptr), platform::ScriptExhausted);
  }
  // The row carrying the "->" marker in the marker column x (-1 when there are several).
  int marker_row(int x) const {
    int found = 0;
    for (int y = 1; y <= 25; ++y)
      if (env.text(x, y, 2) == "->") found = found ? -1 : y;
    return found;
  }
  std::string block(int x, int y1, int y2, int len) const {
    std::string out;
    for (int y = y1; y <= y2; ++y) out += env.text(x, y, len) + "\n";
    return out;
  }
};

const Keys kParametri = {key::Down, key::Down, key::Down, key::Down, key::Enter};

Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Qvnmain, BannerFramesTheScreenWithTheTitleAndItsVerticalSides) {
  // Guards against a banner row cut at the wrong length or a side letter out of place.
  Program p;
  p.run_to_menu({});
  // The main menu stands over the banner's inside.
  EXPECT_EQ(p.env.rows(1, 23),
            "QUORVAN ver 3.01  By T.Brugola  Q5-2047    QUORVAN ver 3.01  By T.Brugola  Q5Q\n"
            "U                                                                            U\n"
            "O                                                                            O\n"
            "R                                                                            R\n"
            "V                                                                            V\n"
            "A            ╔═════════════════╗                                             A\n"
            "N            ║-> File        <-║                                             N\n"
            "             ║   Data_Base     ║\n"
            "v            ║   Monitorizza   ║                                             v\n"
            "e            ║   Sintonia      ║                                             e\n"
            "r            ║   Parametri     ║                                             r\n"
            "             ║   Spiegazioni   ║\n"
            "3            ║                 ║                                             3\n"
            ".            ║   FINE          ║                                             .\n"
            "0            ╚═════════════════╝                                             0\n"
            "1                                                                            1\n"
            "\n"
            "B                                                                            B\n"
            "y                                                                            y\n"
            "\n"
            "T                                                                            T\n"
            ".                                                                            .\n"
            "B.Q5-2047  QUORVAN ver 3.01 By T.Brugola  Q5-2047   QUORVAN ver 3.01  By T.  B");
  EXPECT_EQ(p.env.screen().row_bytes(24), "\xFF" + std::string(79, ' '));
}

TEST(Qvnmain, MainMenuBoxItemsMarkersAndHelpLine) {
  // Guards against the main menu drawn at the wrong place, in the wrong colours, or with the
  // cursor left visible.
  Program p;
  p.run_to_menu({});
  EXPECT_EQ(p.block(14, 6, 15, 19),
            "╔═════════════════╗\n"
            "║-> File        <-║\n"
            "║   Data_Base     ║\n"
            "║   Monitorizza   ║\n"
            "║   Sintonia      ║\n"
            "║   Parametri     ║\n"
            "║   Spiegazioni   ║\n"
            "║                 ║\n"
            "║   FINE          ║\n"
            "╚═════════════════╝\n");
  EXPECT_EQ(p.env.attr(14, 6), 0x2E);
  EXPECT_EQ(p.env.attr(20, 8), 0x2E);
  EXPECT_EQ(p.env.attr(15, 7), 0x47);
  EXPECT_EQ(p.env.attr(31, 7), 0x47);
  EXPECT_EQ(p.env.text(2, 25, 78),
            "        FRECCE per scegliere l'opzione.   ENTER per attivare l'opzione.       ");
  EXPECT_EQ(p.env.attr(2, 25), 0x74);
  EXPECT_FALSE(p.env.screen().cursor_visible());
}

TEST(Qvnmain, MainMenuWrapsAndPassesOverTheEmptyRow) {
  // Guards against the selection stopping on the empty row 13 or not wrapping at either end.
  struct Case {
    const char* name;
    Keys keys;
    int row;
  };
  const Case cases[] = {
      {"Up from File goes to FINE", {key::Up}, 14},
      {"Down from FINE goes to File", {key::Up, key::Down}, 7},
      {"Down from Spiegazioni goes to FINE",
       {key::Down, key::Down, key::Down, key::Down, key::Down, key::Down}, 14},
      {"Up from FINE goes to Spiegazioni", {key::Up, key::Up}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p;
    p.run_to_menu(c.keys);
    EXPECT_EQ(p.marker_row(15), c.row);
    EXPECT_EQ(p.env.text(30, c.row, 2), "<-");
  }
}

TEST(Qvnmain, MainMenuBeepsOnEscAndOtherKeysAndStays) {
  // Guards against ESC leaving the main menu or moving the selection.
  Program p;
  p.run({key::Esc, 'x', key::Esc});
  EXPECT_EQ(p.env.speaker.bells(), 3);
  EXPECT_TRUE(p.env.runner.lines.empty());
}

// An idle menu must sleep in the key read: one that polls for keys wakes the program a
// hundred times a second for nothing.
TEST(Qvnmain, MenusWaitForAKeyInABlockingRead) {
  const Keys opened[] = {{}, kParametri, {key::Down, key::Down, key::Enter}};
  for (const Keys& ks : opened) {
    SCOPED_TRACE(::testing::Message() << ks.size() << " keys");
    Program p;
    p.script(ks);
    try {
      qvnmain_run(0, nullptr);
      ADD_FAILURE() << "the menu did not wait for a key";
    } catch (const platform::ScriptExhausted& e) {
      EXPECT_STREQ(e.what(), "key script ran dry at a key read");
    }
    EXPECT_LT(p.env.clock.now_ms(), 1000u) << "the menu polled in virtual time";
  }
}

TEST(Qvnmain, ChoicesRunTheirCommandLines) {
  // Guards against a wrong selector, a menu opening on the wrong item or a wrap off by one.
  const Keys file = {key::Enter};
  const Keys db = {key::Down, key::Enter};
  const Keys mon = {key::Down, key::Down, key::Enter};
  struct Case {
    const char* name;
    Keys keys;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"File opens on Copia", file + Keys{key::Enter}, {"qvngen C"}},
      {"File Cancella", file + Keys{key::Up, key::Enter}, {"qvngen A"}},
      {"File wraps up to Visualizza", file + Keys{key::Up, key::Up, key::Enter}, {"qvngen VA"}},
      {"File Dir", file + Keys{key::Down, key::Enter}, {"qvngen D"}},
      {"File Edit", file + Keys{key::Down, key::Down, key::Enter}, {"qvngen E"}},
      {"File wraps down to Cancella",
       file + Keys{key::Down, key::Down, key::Down, key::Down, key::Enter}, {"qvngen A"}},
      {"Data_Base opens on Inserisci", db + Keys{key::Enter}, {"qvngen I"}},
      {"Data_Base Modifica", db + Keys{key::Down, key::Enter}, {"qvngen M"}},
      {"Data_Base Ordina", db + Keys{key::Down, key::Down, key::Enter}, {"qvngen O"}},
      {"Data_Base Ricerca", db + Keys{key::Up, key::Up, key::Enter}, {"qvngen R"}},
      {"Data_Base wraps up to Visualizza", db + Keys{key::Up, key::Enter}, {"qvngen V"}},
      {"Analizzatore with the start-up port and delay",
       mon + Keys{key::Down, key::Down, key::Down, key::Enter}, {"qvnanl 0 7"}},
      {"Spiegazioni", {key::Up, key::Up, key::Enter}, {"qvnhlp H"}},
      {"two choices in a row", file + Keys{key::Enter} + db + Keys{key::Enter},
       {"qvngen C", "qvngen I"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p;
    p.run(c.keys);
    EXPECT_EQ(p.env.runner.lines, c.lines);
    EXPECT_EQ(p.env.speaker.bells(), 0);
  }
}

// A display that keeps every screen text shown, to tell which function a choice ran.
struct Shown : platform::NullDisplay {
  void flush(const platform::Screen& s) override {
    if (s.generation() == seen_) return;
    seen_ = s.generation();
    for (int y = 1; y <= 25; ++y) text += s.row_text(y) + "\n";
  }
  std::string text;

 private:
  uint64_t seen_ = 0;
};

TEST(Qvnmain, ChoicesCallTheirFunctions) {
  // Guards against a dispatch row calling the wrong function (or none), or the scanners' modes
  // swapped. Each function is left at its first question.
  const Keys mon = {key::Down, key::Down, key::Enter};
  const Keys sint = {key::Down, key::Down, key::Down, key::Enter};
  const Keys form_esc = {key::Esc, key::Enter};  // ESC in the first field, then the notice
  struct Case {
    const char* name;
    Keys keys;
    const char* shows;
    const char* not_shown;
  };
  const Case cases[] = {
      {"Singola Frequenza", mon + Keys{key::Enter, key::Enter} + form_esc,
       " MONITORIZZA singola Frequenza ", " SCANNER da F1 a F2 "},
      {"Scanner, without storing", mon + Keys{key::Down, key::Enter} + form_esc,
       " SCANNER da F1 a F2 ", "QVNTMP.TMP"},
      {"Scanner e Memorizza", mon + Keys{key::Down, key::Down, key::Enter, key::Enter} + form_esc,
       " SCANNER da F1 a F2 e memorizza ", "MONITORIZZA"},
      {"Scansione automatica Data_Base", mon + Keys{key::Up, key::Enter, key::Esc, key::Enter},
       " Inserisci il nome del file da scandire ... ", "SCANNER"},
      {"Sintonia Manuale", sint + Keys{key::Enter} + form_esc, " FREQUENZA ", "SEGNALE"},
      {"Sintonia Segnale", sint + Keys{key::Down, key::Enter, key::Esc}, "SEGNALE", "FREQUENZA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p;
    auto d = std::make_unique<Shown>();
    Shown& shown = *d;
    platform::set_display(std::move(d));
    p.run(c.keys);
    EXPECT_NE(shown.text.find(c.shows), std::string::npos);
    EXPECT_EQ(shown.text.find(c.not_shown), std::string::npos);
    EXPECT_TRUE(p.env.runner.lines.empty());
  }
}

TEST(Qvnmain, EscInASubMenuRunsNothingAndRedrawsTheMainMenu) {
  // Guards against ESC in a sub-menu running its selected item or leaving the program.
  const Keys cases[] = {
      {key::Enter},                                      // File
      {key::Down, key::Enter},                           // Data_Base
      {key::Down, key::Down, key::Enter},                // Monitorizza
      {key::Down, key::Down, key::Down, key::Enter},     // Sintonia
      kParametri,                                        // Parametri
      kParametri + Keys{key::Enter},                     // Parametri, Porte
  };
  for (const Keys& ks : cases) {
    SCOPED_TRACE(ks.size());
    Program p;
    // ESC, then the main menu is back on File: Down moves to Data_Base.
    p.run_to_menu(ks + Keys{key::Esc, key::Down});
    EXPECT_TRUE(p.env.runner.lines.empty());
    EXPECT_EQ(p.env.speaker.bells(), 0);
    EXPECT_EQ(p.marker_row(15), 8);
    EXPECT_EQ(p.env.text(40, 6, 38), std::string(38, ' '));  // no sub-menu left on screen
  }
}

TEST(Qvnmain, SubMenusBlankTheirAreaWithCharactersOnlyWhenTheyClose) {
  // Guards against a sub-menu leaving its frame behind or clearing a wrong area.
  struct Case {
    const char* name;
    int (*menu)();
    int x, y1, y2, len;
    int first;  // the row selected when it opens
  };
  const Case cases[] = {
      {"file", file, 60, 5, 11, 18, 7},
      {"data_base", data_base, 40, 6, 12, 18, 7},
      {"monitorizza", monitorizza, 40, 6, 12, 38, 7},
      {"sintonia", sintonia, 60, 6, 9, 15, 7},
      {"set_up_rs232", set_up_rs232, 60, 6, 9, 15, 7},
      {"setup_porta", setup_porta, 60, 6, 9, 15, 7},
  };
  for (const Case& c : cases) {
    for (uint16_t k : {key::Esc, key::Enter}) {
      SCOPED_TRACE(std::string(c.name) + (k == key::Esc ? " ESC" : " ENTER"));
      Program p;
      link_reset();
      p.script({k});
      EXPECT_EQ(c.menu(), k == key::Esc ? -1 : c.first);
      for (int y = c.y1 - 1; y <= c.y2 + 1; ++y) {
        const bool inside = y >= c.y1 && y <= c.y2;
        EXPECT_EQ(p.env.text(c.x, y, c.len), std::string(static_cast<size_t>(c.len), ' ')) << y;
        EXPECT_EQ(p.env.attr(c.x, y), inside ? 0x2E : 0x07) << y;  // the colours stay
        EXPECT_EQ(p.env.attr(c.x + c.len, y), 0x07) << y;
      }
      EXPECT_EQ(p.env.text(2, 25, 78), std::string(78, ' '));
      EXPECT_EQ(p.env.screen().cursor_shape(), platform::kCursorBlock);
    }
  }
}

TEST(Qvnmain, SubMenuLayoutAndItsHelpLine) {
  // Guards against a sub-menu frame or marker column out of place, or old markers left.
  Program p;
  p.run_to_menu({key::Down, key::Down, key::Enter, key::Down});
  EXPECT_EQ(p.block(40, 6, 12, 38),
            "╔════════════════════════════════════╗\n"
            "║   Singola Frequenza                ║\n"
            "║-> Scanner                        <-║\n"
            "║   Scanner e Memorizza              ║\n"
            "║   Analizzatore di spettro          ║\n"
            "║   Scansione automatica Data_Base   ║\n"
            "╚════════════════════════════════════╝\n");
  EXPECT_EQ(p.env.attr(41, 7), 0x2E);  // the old row's markers painted back
  EXPECT_EQ(p.env.attr(41, 8), 0x47);
  EXPECT_EQ(p.env.text(2, 25, 78),
            " ESC annulla.  FRECCE per scegliere l'opzione.   ENTER per attivare l'opzione.");
}

TEST(Qvnmain, PortChoiceEscKeepsThePortAndDoesNotInitialiseIt) {
  // Guards against ESC in the port choice changing or re-initialising the port.
  Program p;
  p.run(kParametri + Keys{key::Enter, key::Esc});
  EXPECT_EQ(rs232.porta, 0);
  EXPECT_EQ(rs232.ind_dati, 0x3F8);
  EXPECT_EQ(p.com1.inits, std::vector<uint8_t>{0xC7});  // start-up only
  EXPECT_TRUE(p.com2.inits.empty());
}

TEST(Qvnmain, PortChoiceOpensOnThePortInUse) {
  // Guards against the port choice always opening on COM_1.
  const Keys porte = kParametri + Keys{key::Enter};
  Program p;
  p.run_to_menu(porte + Keys{key::Down, key::Enter} + porte);
  EXPECT_EQ(p.marker_row(61), 8);
  EXPECT_EQ(p.env.text(61, 8, 13), "->  COM_2  <-");
  EXPECT_EQ(rs232.porta, 1);
  EXPECT_EQ(p.com2.inits, std::vector<uint8_t>{0xC7});
  EXPECT_EQ(p.com1.inits.size(), 1u);
}

TEST(Qvnmain, AnalyzerGetsThePortAndTheDelayInDecimal) {
  // Guards against the analyzer being told the wrong port or delay.
  const Keys analizzatore = {key::Down, key::Down, key::Enter,
                             key::Down, key::Down, key::Down, key::Enter};
  struct Case {
    bool com2;
    std::string delay;  // typed in the Ritardo form; a full field ends by itself
    const char* line;
  };
  const Case cases[] = {{true, "25\r", "qvnanl 1 25"}, {false, "100", "qvnanl 0 100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Program p;
    Keys ks;
    if (c.com2) ks = kParametri + Keys{key::Enter, key::Down, key::Enter};
    ks = ks + kParametri + Keys{key::Down, key::Enter};
    for (char ch : c.delay) ks.push_back(platform::key_for_char(static_cast<uint8_t>(ch)));
    ks.push_back(key::Enter);  // the confirmation: ENTER stands for S
    p.run(ks + analizzatore);
    EXPECT_EQ(p.env.runner.lines, std::vector<std::string>{c.line});
  }
}

TEST(Qvnmain, FineLeavesTheFlagAndTheClosingBannerAtTheTopAndTheCursorOnRow10) {
  // Guards against the closing screen scrolled by the wrong number of lines or the cursor
  // left at the bottom.
  Program p;
  p.run({});
  for (int y : {5, 6}) {
    for (int x = 19; x <= 65; ++x) {
      const uint8_t want = x < 20 || x > 64 ? 0x07 : x <= 34 ? 0x22 : x <= 49 ? 0x77 : 0x44;
      EXPECT_EQ(p.env.attr(x, y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(p.env.rows(1, 25),
            "\n\n\n\n"
            "                   ╔══════════════╔══════════════╔═════════════╗\n"
            "                   ╚══════════════╚══════════════╚═════════════╝\n"
            "                     QUORVAN ver 3.01  By T.Brugola  Q5-2047\n"
            "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
  EXPECT_EQ(p.env.screen().cursor_x(), 1);
  EXPECT_EQ(p.env.screen().cursor_y(), 10);
  EXPECT_EQ(p.env.screen().cursor_shape(), platform::kCursorBlock);
}

}  // namespace
