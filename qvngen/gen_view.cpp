// ORDINA, RICERCA, "V" and "VA": pick a file, check its header where the command needs a
// database, then sort it in place, search it for a typed text, or page through it with the
// library's viewer. Sort and search run in-process (qvngen/lines); no shell sees a name or
// a typed text. A search shows how far it has read and stops on ESC.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/process/commands.h"
#include "platform/files/files.h"
#include "platform/terminal/keyboard.h"
#include "qvngen/gen.h"
#include "qvngen/lines.h"
#include "screenlib/crit_error.h"
#include "screenlib/fields.h"
#include "screenlib/frames.h"
#include "screenlib/video.h"
#include "screenlib/viewer.h"

namespace {

// The search result: a private temporary file in the folder that stands for this name and
// never has it, so whatever is called so (a link, a FIFO, the operator's own file) is left
// alone, and nothing stays behind however the program ends.
constexpr const char* kRisultato = "d$$$.txt";
constexpr int kTestoMax = 40;
// A search that lasts longer than kPrimaOcchiataMs shows how far it has read and looks at the
// keyboard, every kOcchiataMs: often enough for ESC, seldom enough to keep the disk's pace.
// A shorter one leaves the keys typed ahead alone, for the viewer.
constexpr uint64_t kPrimaOcchiataMs = 500;
constexpr uint64_t kOcchiataMs = 100;

constexpr TitleBox kTitoloDb = {
    "╔══════════════════════════════╗",
    "║    Seleziona il Data_Base    ║",
    "╚══════════════════════════════╝",
};
constexpr TitleBox kTitoloVisDb = {
    "╔═════════════════════════════════════════════╗",
    "║    Seleziona il Data_Base da VISUALIZZARE   ║",
    "╚═════════════════════════════════════════════╝",
};
constexpr TitleBox kTitoloFile = {
    "╔═════════════════════════════════════════╗",
    "║    Seleziona il FILE da visualizzare    ║",
    "╚═════════════════════════════════════════╝",
};

// The nested frames of the waiting window: column, row, width, height, attribute letters.
struct Cornice {
  int16_t x, y, w, h;
  const char* lettere;
};
constexpr Cornice kAttendi[] = {
    {10, 5, 60, 17, "R"},
    {12, 7, 56, 13, "NR"},
    {14, 9, 52, 9, "H"},
    {16, 11, 48, 5, "NH"},
};

}  // namespace

void attendi() {
  for (const Cornice& c : kAttendi) Draw_Frame(c.x, c.y, c.w, c.h, 2, c.lettere, "", Blue);
  F_WriteXY(22, 13, Reverse, " Elaborazione in corso     ATTENDI ");
}

void visualizza_db() {
  char Nome[kNameSize] = "*.db";
  if (scegli_file(kTitoloVisDb, Nome) != 0 || ver_db(Nome) != 0) return;
  Help_File(Nome, a_schermo(Nome).c_str());
}

void visualizza() {
  char Nome[kNameSize] = "*.*";
  if (scegli_file(kTitoloFile, Nome) != 0) return;
  // The title shows the name as the picker does; the file is opened by its real name.
  Help_File(Nome, a_schermo(Nome).c_str());
}

void ordina_db() {
  char Nome[kNameSize] = "*.db";
  if (scegli_file(kTitoloDb, Nome) != 0 || ver_db(Nome) != 0) return;
  attendi();
  Message((" Sto ordinando il Data_Base  [ " + a_schermo(Nome) + " ] ").c_str());
  int e = Crit_Retry([&](CritOp& op) {
    bool reading = false;
    int r = lines::sort_database(Nome, &reading);
    op = reading ? CritOp::Read : CritOp::Write;
    return r;
  });
  if (e == 0) return;
  // A refusal says why (the file was never touched); a device error had its dialogue.
  const bool rifiuto = e == platform::kNotRegular || e == platform::kTooBig ||
                       e == platform::kHardLinked || e == EACCES || e == EPERM;
  const std::string perche = rifiuto ? platform::errno_text(e) : "invariato";
  segnala((" ORDINA FALLITO: [ " + a_schermo(Nome) + " ] " + perche + ".  ENTER per terminare. ").c_str());
}

void ricerca_db() {
  char Nome[kNameSize] = "*.db";
  if (scegli_file(kTitoloDb, Nome) != 0 || ver_db(Nome) != 0) return;
  std::string buffer = " RICERCA sul Data_Base  [ " + a_schermo(Nome) + " ] ";
  CurKey = 0;
  while (CurKey != Key::Esc) {
    char Var[kTestoMax + 1] = "";
    Draw_Frame(4, 1, 76, 20, 2, "NR", buffer.c_str(), Normal);
    F_WriteXY(12, 15, Normal, "Inserisci la stringa da ricercare.  Per terminare  < ESC > ");
    Goto_XY(19, 5);
    Input_Alpha(kTestoMax, "", Var);
    if (CurKey != Key::Enter) return;
    attendi();
    // How far it has read, in the waiting window; ESC stops it. Other keys typed meanwhile
    // are kept for what comes after.
    uint64_t prossima = platform::now_ms() + kPrimaOcchiataMs;
    std::vector<uint16_t> tenuti;
    const lines::Progress avanzamento = [&](uint64_t letti, uint64_t totale) {
      const uint64_t ora = platform::now_ms();
      if (ora < prossima) return true;
      prossima = ora + kOcchiataMs;
      const uint64_t pct = totale > 0 ? std::min<uint64_t>(100, letti * 100 / totale) : 100;
      char riga[41];
      std::snprintf(riga, sizeof riga, " Letto %3u%%       ESC per interrompere ",
                    static_cast<unsigned>(pct));
      F_WriteXY(20, 14, Reverse, riga);
      while (platform::key_waiting()) {
        const uint16_t k = platform::read_key();
        if (k == platform::key::Esc) return false;
        tenuti.push_back(k);
      }
      return true;
    };
    int risultato = -1;
    int e = Crit_Retry(CritOp::Write, [&] {
      if (int r = platform::open_private_temp(kRisultato, risultato)) return r;
      int r = lines::find_text(Nome, Var, risultato, avanzamento);
      if (r) platform::files().close(risultato);
      return r;
    });
    for (uint16_t k : tenuti) platform::inject_key(k);
    if (e == 0) {
      Help_Open_File(risultato, Var);
      platform::files().close(risultato);
    } else if (e == ECANCELED) {
      segnala(" RICERCA interrotta.  ENTER per continuare. ");
    } else {
      segnala((" RICERCA FALLITA sul Data_Base  [ " + a_schermo(Nome) + " ].  ENTER per continuare. ").c_str());
    }
    CurKey = 0;
  }
}
