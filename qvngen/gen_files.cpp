// The file commands: delete with confirmation, copy under a typed name, the directory
// picker, and the operator's editor. The editor line, the first line of "QVN.EDT", is the
// one command the suite hands to a shell: it is the operator's own and runs as written.
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/grafica.h"
#include "platform/process/commands.h"
#include "platform/files/files.h"
#include "qvngen/gen.h"
#include "screenlib/crit_error.h"
#include "screenlib/fields.h"
#include "screenlib/file_copy.h"
#include "screenlib/frames.h"
#include "screenlib/video.h"
#include "screenlib/viewer.h"

namespace {

constexpr const char* kFileEditor = "QVN.EDT";
constexpr size_t kEditorLineMax = 81;
constexpr char kCtrlZ = 0x1A;
constexpr int kNuovoNomeMax = 13;
constexpr size_t kPercheMax = 40;  // the frame's inside

constexpr TitleBox kTitoloCopia = {
    "╔══════════════════════════╗",
    "║    Seleziona il FILE     ║",
    "╚══════════════════════════╝",
};
constexpr TitleBox kTitoloCancella = {
    "╔═════════════════════════════════════════╗",
    "║    Seleziona il FILE da CANCELLARE.     ║",
    "╚═════════════════════════════════════════╝",
};

constexpr const char* kAvvisoModifica[] = {
    "\n\n\n\t\tATTENZIONE ......\n\n",
    "\tDopo aver modificato il file DEVI usare l'opzione ORDINA \n",
    "\tper riorganizzare il file modificato. Se non lo fai quando\n",
    "\ttenterai di inserire dei dati usando l'opzione INSERISCI\n",
    "\tnel file ti verranno inseriti anche dei caratteri strani.\n",
};

}  // namespace

void cancella() {
  char Nome[kNameSize] = "*.*";
  char var[2] = "N";
  if (scegli_file(kTitoloCancella, Nome) != 0) return;
  Draw_Frame(6, 10, 40, 10, 1, "N", " CONFERMA ", Blue);
  F_WriteXY(11, 13, Normal, "CANCELLO ");
  gotoxy(20, 13);
  plain_puts((" " + a_schermo(Nome) + " ").c_str());
  F_WriteXY(13, 15, Normal, " S/N ");
  Goto_XY(20, 15);
  Input_Alpha(1, "SN", var);
  if (CurKey != Key::Enter || std::strcmp(var, "S") != 0) return;
  Crit_Retry(CritOp::Delete, [&] { return platform::delete_file(Nome); });
}

void copia_file() {
  char Nome[kNameSize] = "*.*";
  char Nome_nuovo_f[kNuovoNomeMax + 1] = "";
  char sino[2] = "S";
  const char* caratteri = "1234567890_qwertyuioplkjhgfdsazxcvbnm.$";
  if (scegli_file(kTitoloCopia, Nome) != 0) return;

  Draw_Frame(9, 9, 42, 7, 0, "NR", "", Blue);
  Draw_Frame(10, 10, 40, 5, 2, "NR", " Inserisci un nome file ", Blue);
  Goto_XY(22, 12);
  Input_Alpha(kNuovoNomeMax, caratteri, Nome_nuovo_f);
  if (CurKey != Key::Enter) return;

  // The file system of the suite ignores case: "A.DB" and "a.db" are one file.
  if (strcasecmp(Nome, Nome_nuovo_f) == 0) {
    segnala("Nome file SORGENTE = DESTINAZIONE.  ENTER per continuare");
    return;
  }
  std::string destinazione = platform::resolve_name(Nome_nuovo_f);
  // The question only for a file the copy may replace; any other is refused by the copy.
  if (platform::file_exists(destinazione) && platform::check_rewrite(destinazione) == 0) {
    Draw_Frame(9, 9, 42, 7, 0, "NR", Nome_nuovo_f, Blue);
    F_WriteXY(10, 12, Normal, " Il file esite. Sovrascrivo ? ");
    Input_Alpha(1, "SN", sino);
    if (CurKey != Key::Enter || std::strcmp(sino, "S") != 0) return;
  }
  bool sorgente = false;
  const int e = Copy_File_Error(platform::resolve_name(Nome).c_str(), destinazione.c_str(), sorgente);
  if (e != 0) {
    Draw_Frame(9, 9, 42, 7, 0, "NR", " ERRORE ", Blue);
    beep();
    F_WriteXY(10, 12, Normal, " Copiatura FALLITA.  Enter per continuare ");
    // Why, as ORDINA's refusal says it: the file at fault and the reason, within the frame.
    std::string perche = " " + (sorgente ? a_schermo(Nome) : std::string(Nome_nuovo_f)) + ": " +
                         platform::errno_text(e);
    if (perche.size() > kPercheMax) perche.resize(kPercheMax);
    F_WriteXY(10, 13, Normal, perche.c_str());
    Get_One_Char();
  }
}

void dir() {
  char Nome[kNameSize] = "*.*";
  Show_Dir(Nome, kNameSize);
}

void edit() {
  Clr_Scr();
  std::string testo;
  int e = platform::read_file(kFileEditor, testo);
  // The shipped copy stands in for a folder that has none, so the editor starts on a first run.
  if (e == ENOENT)
    if (std::string installed = platform::installed_data_file(kFileEditor); !installed.empty())
      e = platform::read_file(installed, testo);
  if (e != 0) {
    segnala(" NON trovo il file  < QVN.EDT >   ENTER per terminare");
    return;
  }
  // The first line only, ended by CR or LF (the file may come from any editor).
  std::string riga = testo.substr(0, testo.find_first_of("\r\n"));
  if (!riga.empty() && riga.back() == kCtrlZ) riga.pop_back();
  if (riga.size() > kEditorLineMax) riga.resize(kEditorLineMax);
  platform::runner().run_shell(riga);
}

void modifica_db() {
  Clr_Scr();
  for (const char* testo : kAvvisoModifica) plain_puts(testo);
  Message(" ENTER per continuare .... ");
  Get_One_Char();
  edit();
}
