// INSERISCI: a new or an existing database, then one entry form after another, each saved
// form appended as one 73-character record with CR LF and synced before the next form.
// The form is the library's field cycle over six fields at column 3, rows 10 to 15.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/db_format.h"
#include "common/grafica.h"
#include "platform/files/files.h"
#include "qvngen/gen.h"
#include "screenlib/crit_error.h"
#include "screenlib/fields.h"
#include "screenlib/frames.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr int kNameLen = 8;
constexpr uint16_t kSavePauseMs = 1500;

constexpr TitleBox kTitolo = {
    "╔══════════════════════════════╗",
    "║    Seleziona il Data_Base    ║",
    "╚══════════════════════════════╝",
};

// The kHz field's pattern follows the MHz typed: 100 kHz is the lowest frequency and
// 2032.000 MHz the highest whole kHz.
struct LimiteKhz {
  const char* mhz;  // nullptr: any other MHz
  const char* pattern;
  int minimo, massimo;
};
constexpr LimiteKhz kLimitiKhz[] = {
    {"0000", "DDD,100 999", 100, 999},
    {"2032", "DDD,0 000", 0, 0},
    {nullptr, "DDD,0 999", 0, 999},
};

const LimiteKhz& limite_khz(const char* mhz) {
  for (const LimiteKhz& l : kLimitiKhz)
    if (l.mhz == nullptr || std::strcmp(l.mhz, mhz) == 0) return l;
  return kLimitiKhz[std::size(kLimitiKhz) - 1];
}

// A file left by an editor may end in a Ctrl-Z end mark or without a line end: the mark
// goes and the last line is ended, so the first record starts a line of its own.
int chiudi_ultima_riga(platform::AppendFile& f) {
  auto& fs = platform::files();
  for (;;) {
    struct stat st;
    if (int e = fs.fstat(f.fd(), st)) return e;
    if (st.st_size == 0) return 0;
    char last;
    size_t got = 0;
    if (int e = fs.pread(f.fd(), &last, 1, st.st_size - 1, got)) return e;
    if (got != 1) return EIO;
    if (last == '\n' || last == '\r') return 0;
    if (last != kCtrlZ) return f.append("\r\n");
    if (int e = fs.truncate(f.fd(), st.st_size - 1)) return e;
  }
}

// A new name that is already a file: the operator says whether the records go into it.
bool aggiungi_a_esistente(const std::string& nome) {
  char risposta[2] = "N";
  Draw_Frame(6, 10, 40, 10, 1, "N", " ATTENZIONE ", Blue);
  F_WriteXY(11, 12, Normal, ("Il file < " + a_schermo(nome) + " > esiste.").c_str());
  F_WriteXY(11, 13, Normal, "Aggiungo i dati ?");
  F_WriteXY(13, 15, Normal, " S/N ");
  Goto_XY(20, 15);
  Input_Alpha(1, "SN", risposta);
  return CurKey == Key::Enter && std::strcmp(risposta, "S") == 0;
}

void fallita(const std::string& nome) {
  segnala((" Scrittura FALLITA sul file  < " + a_schermo(nome) + " >.  ENTER per terminare. ").c_str());
}

}  // namespace

int in_dati_db(const char* Nome) {
  PInfo d{};
  Clear_Frame(Green, 1, 8, 80, 9);
  std::string titolo = " [ Data_Base " + a_schermo(Nome) + " ]    < ESC > per TERMINARE ";
  Draw_Frame(1, 8, 80, 10, 2, "NR", titolo.c_str(), Green);

  FieldLineNum = 0;
  int16_t pagina = 0;
  do {
    Ent_Scr(1, 3, 10, " COMMENTO .... ", "A59,", d.Comm);
    Ent_Scr(2, 3, 11, " MHz ......... ", "DDDD,0 2032", d.Mhz);
    Ent_Scr(3, 3, 12, " KHz ......... ", limite_khz(d.Mhz).pattern, d.Khz);
    Ent_Scr(4, 3, 13, " Hz .......... ", "D,0 9", d.Hz);
    Ent_Scr(5, 3, 14, " MODO (WNLUAC) ", "A1,CANWLU", d.Modo);
    Ent_Scr(6, 3, 15, " Attenuatore S/N ", "A1,SN", d.Atten);
  } while (Ent_Control(6, 0, 0, pagina));

  std::strcpy(freq_db, " ");
  if (CurKey != Key::Enter) return 1;
  // A blank one-letter field was passed over with ENTER: as empty as one never entered.
  for (const char* campo : {d.Mhz, d.Khz, d.Hz, d.Atten, d.Modo})
    if (!Is_Text(campo)) return 1;
  // MHz changed after the kHz was typed: the kHz must still fit the MHz.
  const LimiteKhz& l = limite_khz(d.Mhz);
  int khz = std::atoi(d.Khz);
  if (khz < l.minimo || khz > l.massimo) return 1;

  std::string riga = dbformat::compose_record(d.Mhz, d.Khz, d.Hz, d.Modo, d.Atten, d.Comm);
  std::snprintf(freq_db, sizeof freq_db, "%s", riga.c_str());
  return 0;
}

void inputdati_db() {
  char Nome[kNameSize] = "*.db";
  char var[2] = "N";
  const char* comp_var = "S";
  const char* limiti2 = "SN";
  const char* limiti1 = "qwertyuiopasdfghjklzxcvbnm#~1234567890_&$";
  uint8_t schermo[kScreenBytes];

  Save_Screen(schermo);
  Draw_Frame(6, 10, 40, 10, 1, "N", " SCEGLI ", Blue);
  F_WriteXY(11, 13, Normal, "Nuovo Data_Base ?");
  F_WriteXY(13, 15, Normal, " S/N ");
  Goto_XY(20, 15);
  Input_Alpha(1, limiti2, var);
  if (CurKey != Key::Enter) return;

  bool nuovo = var[0] == 0 || Common_Chars(var, comp_var) > 0;
  bool testata = nuovo;
  if (nuovo) {
    Nome[0] = 0;
    Draw_Frame(6, 10, 40, 10, 1, "N", " Nuovo Data_Base ", Blue);
    F_WriteXY(10, 13, Normal, "Nome Data_Base ?");
    Input_Alpha(kNameLen, limiti1, Nome);  // ENTER and ESC alike end the name
    if (Nome[0] == 0) {
      segnala("DEVI specificare un nome per il Data_Base.  ENTER per terminare.");
      return;
    }
    std::strcat(Nome, ".db");
    if (platform::file_exists(Nome)) {
      // Records go only into a database (which has its header) or an empty file (which gets
      // one): any other file would hold them after text that is not records.
      std::string testa;
      bool vuoto = platform::read_head(Nome, 1, testa) == 0 && testa.empty();
      if (!vuoto && ver_db(Nome) != 0) return;
      if (!aggiungi_a_esistente(platform::resolve_name(Nome))) return;
      testata = vuoto;
    }
  } else {
    Restore_Screen(schermo);
    if (scegli_file(kTitolo, Nome) != 0 || ver_db(Nome) != 0) return;
  }

  // Records are appended and synced one by one; a line not wholly written is taken back,
  // so the file never ends in half a record.
  platform::AppendFile file;
  int e = Crit_Retry(CritOp::Create, [&] { return file.open(Nome); });
  if (e) {
    segnala((" NON creo/trovo il file  < " + a_schermo(Nome) + " >.  ENTER per terminare. ").c_str());
    return;
  }
  e = Crit_Retry(CritOp::Write, [&] { return chiudi_ultima_riga(file); });
  if (!e && testata) e = Crit_Retry(CritOp::Write, [&] { return file.append("0\r\n"); });
  if (e) {
    fallita(Nome);
    return;
  }

  CurKey = Key::Enter;
  while (CurKey == Key::Enter) {
    if (in_dati_db(Nome) != 0) {
      beep();
      continue;
    }
    gotoxy(1, 1);
    plain_puts(" SALVATAGGIO dati inseriti .... ");
    if (Crit_Retry(CritOp::Write, [&] { return file.append(std::string(freq_db) + "\r\n"); }) != 0) {
      fallita(Nome);
      break;
    }
    Delay(kSavePauseMs);
    gotoxy(1, 1);
    plain_puts(std::string(36, ' ').c_str());
  }
}
