// The tuning forms, the command strings built from them, the parameter files "qvn.f1",
// "qvn.f2", "qvn.stp" (no line end) and the found-frequency logs (lines end in CR LF).
// Positions are 1-based (column, row). A form is a frame in yellow on green with its title
// in black on the top edge; fields are typed in yellow on green; a confirmation takes ENTER
// alone or a capital S. Forms return 1 when done, the frequency forms -1 after ESC.
#include "qvnmain/lib.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/colori.h"
#include "common/command_string.h"
#include "common/grafica.h"
#include "platform/clock/clock.h"
#include "platform/process/commands.h"
#include "platform/files/files.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/in_dati.h"

TuningState tuning;

namespace {


constexpr const char* kAiutoModo =
    " Modo di ricezione   A=AM  C=CW  N=FM_Stretta  W=FM_Larga  L=LSB  U=USB";
constexpr const char* kAiutoAtt = " S=SI, attenuatore inserito;  N=NO, attenuatore NON inserito ";
constexpr const char* kAiutoStep = "K = KHz     H = Hz";
constexpr const char* kAiutoRitardo =
    "Inserisci il ritardo di ON/OFF segnale 1..600 secondi (10 minuti)";
constexpr const char* kAiutoConferma = " ENTER e` equivalente a S (Si);  N (No).";
constexpr const char* kPromptModo = " Modo  (ACNWLU)  ";
constexpr const char* kPromptMhz = " MHz  (max 2032) ";
constexpr const char* kPromptKhz = " KHz ........... ";
constexpr const char* kPromptHz = " Hz  ........... ";
constexpr const char* kPromptAtt = " Attenuatore S/N ";
constexpr const char* kMsgMax = " La frequenza massima ammessa e` 2032 MHz.  ENTER per ripetere. ";
constexpr const char* kMsgMin = " La frequenza minima ammessa e` 100 KHz.  ENTER per ripetere. ";
constexpr const char* kMsgF2 = " Freq_2 deve essere maggiore di Freq_1.  ENTER per ripetere. ";

// Where a form stands on the screen.
struct Modulo {
  int x1, y1, x2, y2;   // frame
  int tx;               // title column on the top edge
  int ix, iw;           // interior: first column and width, rows y1 + 1 to y2 - 1
  int cx, cy;           // confirmation prompt; the answer follows it
  int ex;               // echo column of a refused answer, on row cy
  int bx, by1, by2, bw; // area blanked when the form is left with canc 1
};

constexpr Modulo kStep{46, 6, 77, 11, 55, 47, 30, 47, 11, 68, 45, 5, 12, 33};
constexpr Modulo kModo{46, 13, 77, 17, 55, 47, 30, 47, 17, 68, 46, 13, 17, 32};
constexpr Modulo kAtt{48, 17, 77, 21, 55, 49, 28, 49, 21, 70, 48, 17, 21, 30};

void scrivi_a(int x, int y, const char* s, int fore, int back) {
  gotoxy(x, y);
  puts_attr(s, fore, back);
}

void vuoto_a(int x, int y, int n, int fore, int back) {
  scrivi_a(x, y, std::string(static_cast<size_t>(n), ' ').c_str(), fore, back);
}

void disegna(const Modulo& m, const char* titolo) {
  box_colore(m.x1, m.y1, m.x2, m.y2, kGiallo, kVerde);
  scrivi_a(m.tx, m.y1, titolo, kNero, kVerde);
  for (int y = m.y1 + 1; y < m.y2; ++y) vuoto_a(m.ix, y, m.iw, kVerde, kVerde);
}

void sbianca(const Modulo& m) {
  const std::string vuoto(static_cast<size_t>(m.bw), ' ');
  for (int y = m.by1; y <= m.by2; ++y) {
    gotoxy(m.bx, y);
    plain_puts(vuoto.c_str());
  }
}

// Copies at most what the holder takes.
void copia(char* dest, size_t dim, const char* src) {
  const size_t n = strnlen(src, dim - 1);
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

// Waits for one key, an extended key included.
void attendi_tasto() { platform::read_key(); }

// A text field at the end of its prompt; the buffer is large enough for "ESC" whatever the
// field's length, the caller copies what it keeps.
struct Campo {
  char testo[81] = {};
  int esito = 1;
  bool esc() const { return esito == -1; }
};

Campo chiedi(int x, int y, const char* prompt, int lung, const char* aiuto, int fore_aiuto = kGiallo) {
  if (aiuto) vis_25(aiuto, fore_aiuto, kVerde);
  scrivi_a(x, y, prompt, kGiallo, kVerde);
  Campo c;
  c.esito = in_str(c.testo, lung, kGiallo, kVerde);
  return c;
}

bool in_insieme(const char* testo, std::initializer_list<const char*> ammessi) {
  for (const char* a : ammessi)
    if (std::strcmp(testo, a) == 0) return true;
  return false;
}

// A one-letter field answered by one of `lettere`, asked until one of them comes; from the
// second entry on every entry beeps. With `esc_annulla` an ESC ends the asking (result false).
bool chiedi_scelta(int x, int y, const char* prompt, const char* aiuto, int fore_aiuto,
                   std::string_view lettere, bool esc_annulla, char* dest, size_t dim) {
  for (int volta = 1;; ++volta) {
    Campo c = chiedi(x, y, prompt, 1, aiuto, fore_aiuto);
    if (esc_annulla && c.esc()) return false;
    if (volta > 1) bell();
    if (c.testo[0] != '\0' && c.testo[1] == '\0' && lettere.find(c.testo[0]) != lettere.npos) {
      copia(dest, dim, c.testo);
      return true;
    }
  }
}

// After a field: the help line goes and the value is shown on a cleared field.
void eco(int x, int y, int vuoti, const char* valore, bool aveva_aiuto) {
  if (aveva_aiuto) canc_25();
  vuoto_a(x, y, vuoti, kVerde, kVerde);
  scrivi_a(x, y, valore, kGiallo, kVerde);
}

void eco_numero(int x, int y, int valore) {
  char s[16];
  std::snprintf(s, sizeof s, "%d", valore);
  eco(x, y, 4, s, false);
}

// The confirmation; a refused answer is echoed and the message line cleared.
bool conferma(const Modulo& m) {
  scrivi_a(m.cx, m.cy, " Dati corretti (S)/N ", kRosso, kGrigio);
  vis_25(kAiutoConferma, kGiallo, kVerde);
  const int ax = wherex();
  char risposta[81] = {};
  in_str(risposta, 1, kRosso, kVerde);
  if (risposta[0] == '\0' || std::strcmp(risposta, "S") == 0) {
    canc_25();
    gotoxy(ax, m.cy);
    plain_puts(" Si ");
    return true;
  }
  gotoxy(m.ex, m.cy);
  plain_puts("  ");
  gotoxy(m.ex, m.cy);
  plain_puts(risposta);
  canc_25();
  return false;
}

void rifiuto(const char* msg) {
  vis_25(msg, kGiallo, kRosso);
  bell();
  attendi_tasto();
  canc_25();
}

// A digit field of the frequency forms; zeros when its value is 0. The text kept is the value
// as the echo shows it, so a stray letter ("5O0") cannot end up in the command string; a
// negative value has no place in one and is asked again with a beep.
bool campo_numero(int x, int y, const char* prompt, int lung, char* dest, size_t dim,
                  const char* zeri, int16_t& valore) {
  Campo c = chiedi(x, y, prompt, lung, nullptr);
  while (!c.esc() && std::atoi(c.testo) < 0) {
    bell();
    c = chiedi(x, y, prompt, lung, nullptr);
  }
  if (c.esc()) return false;
  valore = static_cast<int16_t>(std::atoi(c.testo));
  char testo[8];
  std::snprintf(testo, sizeof testo, "%d", valore);
  copia(dest, dim, valore == 0 ? zeri : testo);
  eco_numero(x + static_cast<int>(std::strlen(prompt)), y, valore);
  return true;
}

int annullato(const Modulo& m, int canc) {
  annulla();
  if (canc == 1) sbianca(m);
  return -1;
}

std::string con_zeri(const char* s, size_t n) {
  const size_t l = std::strlen(s);
  return std::string(l < n ? n - l : 0, '0') + s;
}

// The count of the form's digit fields (at most 4, 3 and 1 digits).
int32_t conteggio(const char* mhz, const char* khz, const char* hz) {
  return std::atoi((con_zeri(mhz, 4) + con_zeri(khz, 3) + hz).c_str());
}

void comando(char* dest, const char* mhz, const char* khz, const char* hz) {
  const char att = std::strcmp(tuning.Attenuatore, "S") == 0 ? cmdstring::kAttenuatorIn
                                                              : cmdstring::kAttenuatorOut;
  std::snprintf(dest, sizeof tuning.Freq, "%s",
                cmdstring::format(att, conteggio(mhz, khz, hz), tuning.Modo[0]).c_str());
}

// The log line's date and time pieces.
std::string data_ora(bool secondi) {
  const std::tm t = platform::clock().local_time();
  char s[64];
  if (secondi)
    std::snprintf(s, sizeof s, "  DATA %d-%d-%d  ORA %02d:%02d:%02d ", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  else
    std::snprintf(s, sizeof s, "  DATA %d-%d-%d  ORA %02d:%02d ", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min);
  return s;
}

void avviso_salvataggio(const char* nome) {
  char s[64];
  std::snprintf(s, sizeof s, " Sto salvando FREQUENZA, DATA e ORA in %s ", nome);
  scrivi_a(15, 20, s, kRosso, kCiano);
  gotoxy(15, 21);
}

void errore_log(const char* nome) {
  char s[80];
  std::snprintf(s, sizeof s, "ERRORE non posso aprire il file %s     ENTER per terminare.", nome);
  vis_25(s, kRosso, kCiano);
  bell();
  attendi_tasto();
  canc_25();
}

void sbianca_avviso(int n) {
  const std::string vuoto(static_cast<size_t>(n), ' ');
  for (int y = 20; y <= 21; ++y) {
    gotoxy(15, y);
    plain_puts(vuoto.c_str());
  }
}

// Lines end in CR LF; all of them go in one write.
void salva_tmp(const std::vector<std::string>& righe) {
  if (righe.empty()) return;
  std::string dati;
  for (const std::string& r : righe) dati += r + "\r\n";
  avviso_salvataggio("QVNTMP.TMP");
  if (platform::append_file("QVNTMP.TMP", dati) != 0) {
    errore_log("QVNTMP.TMP");
    return;
  }
  sbianca_avviso(50);
}

// The frequency forms F1 and F2 as descriptions walked by chiedi_freq: the fields in the
// order they are asked, how the command string is made, the lowest count taken and the file.
struct CampoFreq {
  int riga;             // the prompt stands in column 10, the answer follows it
  const char* prompt;
  const char* lettere;  // a choice of these letters; nullptr: a digit field
  const char* aiuto;    // a choice: its help line
  int lung;             // a digit field: how many digits
  const char* zeri;     // a digit field: the text kept for 0
  char* testo;
  size_t dim;
  int16_t* valore;      // a digit field: the value
};

struct FormFreq {
  Modulo m;
  std::span<const CampoFreq> campi;
  int32_t (*componi)();      // makes the command string, gives its count
  int32_t (*minimo)();       // the lowest count taken
  const char* msg_minimo;    // refusal below it
  const char* file;
};

constexpr int kColonnaCampi = 10;

const CampoFreq kCampiF1[] = {
    {9, kPromptModo, cmdstring::kModes.data(), kAiutoModo, 1, nullptr, tuning.Modo,
     sizeof tuning.Modo, nullptr},
    {10, kPromptMhz, nullptr, nullptr, 4, "0000", tuning.MHz, sizeof tuning.MHz, &tuning.MHz_int},
    {11, kPromptKhz, nullptr, nullptr, 3, "000", tuning.KHz, sizeof tuning.KHz, &tuning.KHz_int},
    {12, kPromptHz, nullptr, nullptr, 1, "0", tuning.Hz, sizeof tuning.Hz, &tuning.Hz_int},
    {13, kPromptAtt, "SN", kAiutoAtt, 1, nullptr, tuning.Attenuatore, sizeof tuning.Attenuatore,
     nullptr},
};
const CampoFreq kCampiF2[] = {
    {19, kPromptMhz, nullptr, nullptr, 4, "000", tuning.MHz2, sizeof tuning.MHz2, &tuning.MHz_int2},
    {20, kPromptKhz, nullptr, nullptr, 3, "000", tuning.KHz2, sizeof tuning.KHz2, &tuning.KHz_int2},
};

const FormFreq kFormF1{{4, 6, 35, 15, 8, 5, 30, 5, 15, 28, 4, 6, 15, 32},
                       kCampiF1,
                       [] {
                         rig_freq();
                         return rig_freq_int();
                       },
                       [] { return cmdstring::kMinCount; },
                       kMsgMin,
                       "qvn.f1"};
// F2 must lie above F1.
const FormFreq kFormF2{{4, 17, 35, 22, 8, 5, 30, 5, 22, 28, 4, 17, 22, 32},
                       kCampiF2,
                       [] {
                         rig_freq2();
                         return rig_freq_int2();
                       },
                       [] { return tuning.Freq_int + 1; },
                       kMsgF2,
                       "qvn.f2"};

// One field of a frequency form; false after ESC.
bool chiedi_campo(const CampoFreq& c) {
  const int x = kColonnaCampi;
  if (!c.lettere)
    return campo_numero(x, c.riga, c.prompt, c.lung, c.testo, c.dim, c.zeri, *c.valore);
  if (!chiedi_scelta(x, c.riga, c.prompt, c.aiuto, kGiallo, c.lettere, true, c.testo, c.dim))
    return false;
  eco(x + static_cast<int>(std::strlen(c.prompt)), c.riga, 2, c.testo, true);
  return true;
}

int chiedi_freq(const FormFreq& f, const char* titolo, int canc) {
  for (;;) {
    // The choices are blank until answered; an ESC leaves them so.
    for (const CampoFreq& c : f.campi)
      if (c.lettere) copia(c.testo, c.dim, " ");
    disegna(f.m, titolo);
    for (const CampoFreq& c : f.campi)
      if (!chiedi_campo(c)) return annullato(f.m, canc);
    if (!conferma(f.m)) continue;
    const int32_t n = f.componi();
    if (n > cmdstring::kMaxCount) {
      rifiuto(kMsgMax);
      continue;
    }
    if (n < f.minimo()) {
      rifiuto(f.msg_minimo);
      continue;
    }
    // An entry that could not be saved is not passed on: the readers would give the old one.
    const int esito = salva(f.file) == 1 ? 1 : -1;
    if (canc == 1) sbianca(f.m);
    return esito;
  }
}

}  // namespace

void rig_freq() { comando(tuning.Freq, tuning.MHz, tuning.KHz, tuning.Hz); }
void rig_freq2() { comando(tuning.Freq2, tuning.MHz2, tuning.KHz2, "0"); }

int32_t rig_freq_int() {
  tuning.Freq_int = conteggio(tuning.MHz, tuning.KHz, tuning.Hz);
  return tuning.Freq_int;
}

int32_t rig_freq_int2() {
  tuning.Freq_int2 = conteggio(tuning.MHz2, tuning.KHz2, tuning.Hz2);
  return tuning.Freq_int2;
}

int salva(const char* nome_file) {
  char msg[80];
  std::snprintf(msg, sizeof msg, "Sto creando il file %s", nome_file);
  vis_25(msg, kGiallo, kVerde);
  std::string dati;
  if (std::strcmp(nome_file, "qvn.f1") == 0)
    dati = tuning.Freq;
  else if (std::strcmp(nome_file, "qvn.f2") == 0)
    dati = tuning.Freq2;
  else
    dati = std::string(tuning.Step) + " " + tuning.Step_val;
  // Written beside the old file and renamed over it: a failure leaves the old one whole.
  if (platform::write_file_atomic(nome_file, dati) != 0) {
    bell();
    std::snprintf(msg, sizeof msg, " NON posso creare il file  < %s > .  ENTER per continuare.",
                  nome_file);
    vis_25(msg, kRosso, kGrigio);
    attendi_tasto();
    canc_25();
    return -1;
  }
  canc_25();
  return 1;
}

int in_freq(const char* titolo, int canc) { return chiedi_freq(kFormF1, titolo, canc); }
int in_freq2(const char* Titolo, int canc) { return chiedi_freq(kFormF2, Titolo, canc); }

int in_step(const char* Titolo, int canc) {
  const Modulo& m = kStep;
  for (;;) {
    std::strcpy(tuning.Step, " ");
    std::strcpy(tuning.Step_val, " ");
    disegna(m, Titolo);
    chiedi_scelta(48, 8, " Step (K/H) ......... ", kAiutoStep, kGrigio, "KH", false,
                  tuning.Step, sizeof tuning.Step);
    canc_25();
    const bool khz = std::strcmp(tuning.Step, "K") == 0;
    scrivi_a(48, 9, khz ? " (1 .. 999) ......... " : " (100,300,600,900) .. ", kGiallo, kVerde);
    if (!khz) tuning.Step_val[0] = '\0';
    for (int volta = 1;; ++volta) {
      vis_25(kAiutoStep, kGrigio, kVerde);
      vuoto_a(70, 9, 3, kGiallo, kVerde);
      gotoxy(70, 9);
      Campo c;
      in_str(c.testo, 3, kGiallo, kVerde);
      // A kHz step below 1 (a sign typed) would scan downwards without end.
      const bool ok = khz ? std::atoi(c.testo) >= 1
                          : in_insieme(c.testo, {"100", "300", "600", "900"});
      // kHz: each refused entry beeps; Hz: every entry from the second on.
      if (khz ? !ok : volta > 1) bell();
      if (ok) {
        copia(tuning.Step_val, sizeof tuning.Step_val, c.testo);
        break;
      }
    }
    eco(70, 9, 3, tuning.Step_val, true);
    if (!conferma(m)) continue;
    // An entry that could not be saved is not passed on: the readers would give the old one.
    if (salva("qvn.stp") != 1) {
      if (canc == 1) sbianca(m);
      return -1;
    }
    if (canc == 1) sbianca(m);
    return 1;
  }
}

int in_modo(const char* Titolo, int canc, char* MODO) {
  const Modulo& m = kModo;
  for (;;) {
    std::strcpy(tuning.Modo, " ");
    disegna(m, Titolo);
    chiedi_scelta(48, 15, kPromptModo, kAiutoModo, kGiallo, cmdstring::kModes, false, tuning.Modo,
                  sizeof tuning.Modo);
    eco(65, 15, 2, tuning.Modo, true);
    if (!conferma(m)) continue;
    rig_freq();
    salva("qvn.f1");
    std::strcpy(MODO, tuning.Modo);
    if (canc == 1) sbianca(m);
    return 1;
  }
}

int in_attenuatore(const char* Titolo, int canc, char* ATTENUATORE) {
  const Modulo& m = kAtt;
  for (;;) {
    std::strcpy(tuning.Attenuatore, " ");
    disegna(m, Titolo);
    chiedi_scelta(50, 19, kPromptAtt, kAiutoAtt, kGiallo, "SN", false,
                  tuning.Attenuatore, sizeof tuning.Attenuatore);
    eco(67, 19, 2, tuning.Attenuatore, true);
    if (!conferma(m)) continue;
    rig_freq();
    salva("qvn.f1");
    std::strcpy(ATTENUATORE, std::strcmp(tuning.Attenuatore, "S") == 0 ? "R" : "T");
    if (canc == 1) sbianca(m);
    return 1;
  }
}

int in_ritardo() {
  const Modulo& m = kAtt;
  for (;;) {
    disegna(m, "Tempo di Attesa");
    int valore = 0;
    while (valore < 1 || valore > 600) {
      vis_25(kAiutoRitardo, kGiallo, kVerde);
      scrivi_a(50, 19, " Ritardo ....... ", kGiallo, kVerde);
      valore = in_num_int(3, 1, 600, kGiallo, kVerde);
    }
    char s[16];
    std::snprintf(s, sizeof s, "%d", valore);
    eco(67, 19, 2, s, true);
    if (!conferma(m)) continue;
    sbianca(m);
    return valore;
  }
}

void salva_f(const char* FREQ) {
  avviso_salvataggio("QVNTMP.DB");
  // Sorted into the copy first, then the copy and the new line replace the file in one
  // rename, so no line already in it can be lost by a crash or a full disk.
  std::string ordinato;
  int e = platform::file_exists("QVNTMP.DB") ? platform::sort_file("QVNTMP.DB", "qvntmp.bak")
                                             : platform::write_file_atomic("qvntmp.bak", "");
  if (e == 0) e = platform::read_file("qvntmp.bak", ordinato);
  if (e == 0)
    e = platform::write_file_atomic("QVNTMP.DB", ordinato + FREQ + data_ora(false) + "\r\n");
  if (e != 0) {
    errore_log("QVNTMP.DB");
    return;
  }
  sbianca_avviso(49);
}

std::string riga_s(const char* FREQ) { return FREQ + data_ora(true); }
void salva_s(const char* FREQ) { salva_tmp({riga_s(FREQ)}); }
void salva_s(const std::vector<std::string>& righe) { salva_tmp(righe); }

void salva_sing(const char* FREQ, const char* ONOFF) {
  salva_tmp({FREQ + data_ora(true) + "   " + ONOFF});
}
