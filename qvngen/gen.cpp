// Start-up and dispatch of qvngen, and the checks and signals all its commands share.
// The selector is compared exactly (upper case); each command runs once and the program
// ends. Reports are a message on row 25, the error signal, and a key.
#include "qvngen/gen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/db_format.h"
#include "common/errore.h"
#include "common/grafica.h"
#include "platform/terminal/cp437.h"
#include "platform/files/files.h"
#include "screenlib/frames.h"
#include "screenlib/library.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"
#include "screenlib/viewer.h"

char freq_db[81];

namespace {

struct Comando {
  const char* selettore;
  void (*esegui)();
};

// One row per entry of qvnmain's File and Data_Base menus.
constexpr Comando kComandi[] = {
    {"A", cancella},     {"C", copia_file},  {"D", dir},          {"E", edit},
    {"VA", visualizza},  {"I", inputdati_db}, {"M", modifica_db}, {"O", ordina_db},
    {"R", ricerca_db},   {"V", visualizza_db},
};

constexpr int kBeepPairs = 10;
// The header check reads at most 80 characters of the first line.
constexpr size_t kHeaderBytes = 82;

// The first line of a file as the database readers see it; false when it cannot be read.
// A pipe or device picked by mistake is refused without blocking.
bool prima_riga(const char* name, std::string& line) {
  std::string head;
  if (platform::read_head(name, kHeaderBytes, head) != 0) return false;
  line.clear();
  dbformat::LineReader(head).next(line);
  return true;
}

}  // namespace

void beep() {
  for (int i = 0; i < kBeepPairs; ++i) {
    Beep_Hi();
    Beep_Lo();
  }
}

void segnala(const char* text) {
  Message(text);
  errore(1);
  Get_One_Char();
}

// A file that cannot be opened or read counts as not a database.
bool e_data_base(const char* name) {
  std::string riga;
  return prima_riga(name, riga) && dbformat::header_exact(riga);
}

int ver_db(const char* TempVar) {
  if (e_data_base(TempVar)) return 0;
  std::string buffer = "Il file < " + a_schermo(TempVar) + " > NON e` un Data_Base.  ENTER per proseguire";
  segnala(buffer.c_str());
  return 1;
}

std::string a_schermo(const std::string& nome) { return platform::utf8_to_cp437(nome); }

int file_no_dir(const char* Nome_File) {
  if (Str_Pos("*", Nome_File, 1) == 0) return 0;
  std::string buffer = " [ " + a_schermo(Nome_File) + " ]  NON e` un FILE.    ENTER per continuare. ";
  segnala(buffer.c_str());
  return 1;
}

int scegli_file(const TitleBox& box, char* Nome) {
  uint8_t schermo[kScreenBytes];
  Save_Screen(schermo);
  for (int i = 0; i < 3; ++i)
    F_WriteXY(28, static_cast<int16_t>(4 + i), Green, platform::utf8_to_cp437(box[i]).c_str());
  Show_Dir(Nome, kNameSize);
  Restore_Screen(schermo);
  if (CurKey != Key::Enter) return 1;
  return file_no_dir(Nome);
}

int qvngen_run(int argc, char** argv) {
  grafica_init();
  Start_Library("qvn.CFG");
  Clr_Scr();
  if (argc < 2) {
    cls();
    plain_puts("\n\n\tBy T.Brugola\t\tUSO non ammesso ....\n\n");
    return 1;
  }
  for (const Comando& c : kComandi) {
    if (std::strcmp(argv[1], c.selettore) == 0) {
      c.esegui();
      return 0;
    }
  }
  beep();
  return 0;
}
