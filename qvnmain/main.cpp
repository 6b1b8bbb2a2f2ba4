// The spine of qvnmain: start-up, the banner, the seven menus, the dispatch of a choice and the
// closing screen. Positions are 1-based (column, row); a menu returns the screen row of the
// chosen item, -1 after ESC in a sub-menu. All seven menus are rows of one table walked by one
// menu loop; the dispatch is a table too.
#include "qvnmain/main.h"

#include <string>
#include <vector>

#include "common/colori.h"
#include "common/grafica.h"
#include "platform/process/commands.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/link.h"
#include "qvnmain/sdb.h"
#include "qvnmain/sfrq.h"
#include "qvnmain/sman.h"
#include "qvnmain/smt.h"

int16_t sel;

namespace {

constexpr int16_t kFine = 14;  // the row of FINE, the only code that ends the main loop

const char* const kAiutoPrincipale = " FRECCE per scegliere l'opzione.   ENTER per attivare l'opzione.";
const char* const kAiutoSottoMenu =
    " ESC annulla.  FRECCE per scegliere l'opzione.   ENTER per attivare l'opzione.";

// T of the banner; V is the text its vertical sides spell.
const std::string kTitolo = "QUORVAN ver 3.01  By T.Brugola  Q5-2047";
const std::string kVerticale = std::string("QUORVAN") + " ver 3.01 By " + std::string("T.Brugola", 3);

struct Menu {
  int16_t x1, y1, x2, y2;      // frame corners
  int16_t colonna;             // item column
  int16_t prima_riga;          // row of the first item; items stand on consecutive rows
  std::vector<const char*> voci;
  int16_t marca_sx, marca_dx;  // columns of "->" and "<-"
  int16_t iniziale;            // first selected row; 0: the row of the port in use
  bool principale;             // ESC beeps and the help line has no ESC
  int16_t salta;               // a row the selection passes over, 0 for none
  int16_t pulisci_x, pulisci_y1, pulisci_y2, pulisci_lung;  // blanked on close; 0 width: none

  int16_t ultima_riga() const { return static_cast<int16_t>(prima_riga + voci.size() - 1); }
};

const Menu kPrincipale{14, 6, 32, 15, 15, 7,
                       {"   File          ", "   Data_Base     ", "   Monitorizza   ",
                        "   Sintonia      ", "   Parametri     ", "   Spiegazioni   ",
                        "                 ", "   FINE          "},
                       15, 30, 7, true, 13, 0, 0, 0, 0};
const Menu kFile{60, 5, 77, 11, 61, 6,
                 {"   Cancella     ", "   Copia        ", "   Dir          ", "   Edit         ",
                  "   Visualizza   "},
                 61, 75, 7, false, 0, 60, 5, 11, 18};
const Menu kDataBase{40, 6, 57, 12, 41, 7,
                     {"   Inserisci    ", "   Modifica     ", "   Ordina       ",
                      "   Ricerca      ", "   Visualizza   "},
                     41, 55, 7, false, 0, 40, 6, 12, 18};
const Menu kMonitorizza{40, 6, 77, 12, 41, 7,
                        {"   Singola Frequenza                ",
                         "   Scanner                          ",
                         "   Scanner e Memorizza              ",
                         "   Analizzatore di spettro          ",
                         "   Scansione automatica Data_Base   "},
                        41, 75, 7, false, 0, 40, 6, 12, 38};
const Menu kSintonia{60, 6, 74, 9, 61, 7, {"   Manuale   ", "   Segnale   "},
                     61, 72, 7, false, 0, 60, 6, 9, 15};
const Menu kParametri{60, 6, 74, 9, 61, 7, {"   Porte     ", "   Ritardo   "},
                      61, 72, 7, false, 0, 60, 6, 9, 15};
const Menu kPorte{60, 6, 74, 9, 61, 7, {"    COM_1    ", "    COM_2    "},
                  61, 72, 0, false, 0, 60, 6, 9, 15};

void marcatori(const Menu& m, int riga, bool accesi) {
  gotoxy(m.marca_sx, riga);
  if (accesi) puts_attr("->", kGrigio, kRosso); else puts_attr("  ", kGiallo, kVerde);
  gotoxy(m.marca_dx, riga);
  if (accesi) puts_attr("<-", kGrigio, kRosso); else puts_attr("  ", kGiallo, kVerde);
}

void pulisci(const Menu& m) {
  const std::string bianchi(static_cast<size_t>(m.pulisci_lung), ' ');
  for (int y = m.pulisci_y1; y <= m.pulisci_y2; ++y) {
    gotoxy(m.pulisci_x, y);
    plain_puts(bianchi.c_str());
  }
}

// The menu loop shared by all seven menus.
int esegui_menu(const Menu& m, int16_t riga) {
  box_colore(m.x1, m.y1, m.x2, m.y2, kGiallo, kVerde);
  for (size_t i = 0; i < m.voci.size(); ++i) {
    gotoxy(m.colonna, m.prima_riga + static_cast<int>(i));
    puts_attr(m.voci[i], kGiallo, kVerde);
  }
  vis_25(m.principale ? kAiutoPrincipale : kAiutoSottoMenu, kRosso, kGrigio);
  cursore(0);
  marcatori(m, riga, true);

  uint16_t tasto = 0;
  while (tasto != platform::key::Enter) {
    // Blocks until a key comes: an idle menu never wakes the program.
    tasto = platform::read_key();
    const int16_t vecchia = riga;
    switch (tasto) {
      case platform::key::Up:
        riga = riga == m.prima_riga ? m.ultima_riga() : static_cast<int16_t>(riga - 1);
        if (riga == m.salta) --riga;
        break;
      case platform::key::Down:
        riga = riga == m.ultima_riga() ? m.prima_riga : static_cast<int16_t>(riga + 1);
        if (riga == m.salta) ++riga;
        break;
      case platform::key::Enter:
        break;
      case platform::key::Esc:
        if (!m.principale) {
          pulisci(m);
          canc_25();
          cursore(1);
          return -1;
        }
        bell();
        break;
      default:
        bell();
        break;
    }
    marcatori(m, vecchia, false);
    marcatori(m, riga, true);
  }
  if (!m.principale) pulisci(m);
  cursore(1);
  canc_25();
  return riga;
}

// "qvngen A" and the like: the suite program and its arguments, split at the blanks.
void esegui_comando(const std::string& riga) {
  std::vector<std::string> argv;
  size_t inizio = 0;
  while (inizio < riga.size()) {
    size_t fine = riga.find(' ', inizio);
    if (fine == std::string::npos) fine = riga.size();
    if (fine > inizio) argv.push_back(riga.substr(inizio, fine - inizio));
    inizio = fine + 1;
  }
  platform::runner().run(argv);
}

void analizzatore() {
  esegui_comando("qvnanl " + std::to_string(rs232.porta) + " " + std::to_string(rs232.rit));
}

void porte() {
  const int scelta = setup_porta();
  if (scelta != -1) cambia_porta(scelta);
}

struct SottoMenu {
  int16_t riga;  // row of the main menu that opens it
  int (*apri)();
};
const SottoMenu kSottoMenu[] = {
    {7, file}, {8, data_base}, {9, monitorizza}, {10, sintonia}, {11, set_up_rs232},
};

// What a choice does: a command line for the interpreter or a function of qvnmain.
struct Azione {
  int16_t menu;  // row in the main menu
  int16_t voce;  // row in its sub-menu, 0 for an entry without one
  const char* comando;
  void (*funzione)();
};
const Azione kAzioni[] = {
    {7, 6, "qvngen A", nullptr},
    {7, 7, "qvngen C", nullptr},
    {7, 8, "qvngen D", nullptr},
    {7, 9, "qvngen E", nullptr},
    {7, 10, "qvngen VA", nullptr},
    {8, 7, "qvngen I", nullptr},
    {8, 8, "qvngen M", nullptr},
    {8, 9, "qvngen O", nullptr},
    {8, 10, "qvngen R", nullptr},
    {8, 11, "qvngen V", nullptr},
    {9, 7, nullptr, sing_freq},
    {9, 8, nullptr, [] { f1f2('S'); }},
    {9, 9, nullptr, [] { f1f2('M'); }},
    {9, 10, nullptr, analizzatore},
    {9, 11, nullptr, scan_db},
    {10, 7, nullptr, sint_man},
    {10, 8, nullptr, smitter},
    {11, 7, nullptr, porte},
    {11, 8, nullptr, [] { rs232.rit = static_cast<int16_t>(rs232_ritardo()); }},
    {12, 0, "qvnhlp H", nullptr},
};

void dispatch(int16_t menu) {
  int16_t voce = 0;
  for (const SottoMenu& s : kSottoMenu) {
    if (s.riga != menu) continue;
    voce = static_cast<int16_t>(s.apri());
    sel = voce;
  }
  for (const Azione& a : kAzioni) {
    if (a.menu != menu || a.voce != voce) continue;
    if (a.comando) esegui_comando(a.comando);
    else a.funzione();
  }
}

// The message line's centring, for the closing banner.
int colonna_centrata(const std::string& s) { return 2 + (79 - static_cast<int>(s.size())) / 2; }

void schermo_finale() {
  cls();
  bandiera(20, 23, 15);
  // The closing banner goes on row 25 under the flag; the line ends below lift both to the top.
  const int x = wherex(), y = wherey();
  gotoxy(colonna_centrata(kTitolo), 25);
  plain_puts(kTitolo.c_str());
  gotoxy(x, y);
  for (int i = 0; i < 19; ++i) plain_puts("\n");
  gotoxy(1, 10);
}

}  // namespace

int scritta() {
  const std::string& V = kVerticale;
  std::string riga1 = kTitolo + "    " + kTitolo;
  riga1.resize(77);
  plain_puts((riga1 + V[0] + "\n").c_str());
  for (size_t k = 2; k <= 22; ++k) plain_puts((V[k - 1] + std::string(76, ' ') + V[k - 1] + "\n").c_str());
  std::string piede = std::string(".") + "Q5-2047" + "  " + "QUORVAN ver 3.01 By T.Brugola" + "  " +
                      "Q5-2047" + "   " + "QUORVAN" + " ver 3.01  By " + std::string("T.Brugola", 2) + " ";
  piede.resize(76, ' ');
  plain_puts((V[22] + piede + V[22] + "\n").c_str());
  plain_puts("\xFF\n");
  return 1;
}

int prima_pagina() { return esegui_menu(kPrincipale, kPrincipale.iniziale); }
int file() { return esegui_menu(kFile, kFile.iniziale); }
int data_base() { return esegui_menu(kDataBase, kDataBase.iniziale); }
int monitorizza() { return esegui_menu(kMonitorizza, kMonitorizza.iniziale); }
int sintonia() { return esegui_menu(kSintonia, kSintonia.iniziale); }
int set_up_rs232() { return esegui_menu(kParametri, kParametri.iniziale); }
int setup_porta() { return esegui_menu(kPorte, rs232.porta == 0 ? 7 : 8); }

void sint_man() { s_man(); }

int qvnmain_run(int, char**) {
  grafica_init();
  cls();
  link_reset();
  init_porta();
  sel = 7;
  while (sel != kFine) {
    cls();
    scritta();
    sel = static_cast<int16_t>(prima_pagina());
    dispatch(sel);
  }
  schermo_finale();
  return 0;
}
