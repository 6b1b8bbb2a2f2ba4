// Database scan: tunes the receiver to every record of a *.db file in turn, pass after pass,
// and stops with a bell where the receiver reports a signal. Records are sent exactly as
// they stand in the file; manual tuning from a hit works on a copy.
#include "qvnmain/sdb.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/colori.h"
#include "common/db_format.h"
#include "common/grafica.h"
#include "platform/clock/clock.h"
#include "platform/process/commands.h"
#include "platform/files/files.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/dbase.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/in_dati.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "qvnmain/sman.h"

namespace {

constexpr int kEsc = 27, kEnter = 13;
constexpr int kConferme = 3;  // readings that can confirm a first "A"

bool livello(int16_t c) { return c >= 'A' && c <= 'P'; }
bool utile(int16_t c) { return livello(c) || c == '%'; }

void scrivi(int x, int y, const char* s, int fore, int back) {
  gotoxy(x, y);
  puts_attr(s, fore, back);
}

void messaggio(const char* formato, const char* nome) {
  char testo[160];
  std::snprintf(testo, sizeof testo, formato, nome);
  vis_25(testo, kGiallo, kCiano);
  bell();
  tasto();
}

void mostra_riga(const std::string& buffer) {
  scrivi(2, 10, std::string(78, ' ').c_str(), kCiano, kCiano);
  scrivi(2, 10, buffer.c_str(), kRosso, kCiano);
}

// Asks until a reply is "A".."P" or "%"; -1 when ESC was typed meanwhile.
int16_t chiedi() {
  int16_t ch_rs = 'z';
  while (!utile(ch_rs = rx_car())) {
    if (esc_in_attesa()) return -1;
  }
  return ch_rs;
}

// The level of the current record: a first "A" is confirmed by up to two more readings, and
// "A" on the third stands. -1 when ESC was typed during the wait.
int16_t leggi_livello() {
  int16_t ch_rs = chiedi();
  int N = 1;
  while (ch_rs == 'A' && N < kConferme) {
    platform::pause_ms(1);
    ch_rs = rx_car();
    // Anything but a level, "%" too, is asked again until the next usable reply.
    if (!livello(ch_rs)) ch_rs = chiedi();
    if (ch_rs == -1) return -1;
    ++N;
  }
  fine_attesa();
  return ch_rs;
}

// The hit prompt; false when the operator ended the scan with ESC.
bool su_segnale(char* FREQ, const std::string& buffer) {
  bell();
  int ch;
  do {
    vis_25("ESC termina,  ENTER continua,  M manuale ", kRosso, kVerde);
    ch = tasto();
    if (ch == 'M') {
      int32_t FREQ_INT = cmdstring::leading_count(FREQ);
      in_step(" STEP ", 1);
      gotoxy(2, 10);
      plain_printf("%78s", "");
      manuale(FREQ, FREQ_INT);
      cursore(0);
      for (int y = 11; y <= 15; ++y) {
        gotoxy(2, y);
        plain_printf("%31s", "");
      }
      mostra_riga(buffer);
      vis_25(" ESC per terminare. ", kGiallo, kVerde);
    }
    if (ch == kEsc) return false;
    vis_25(" ESC per terminare. ", kGiallo, kVerde);
  } while (ch != kEnter);
  return true;
}

// ESC typed since the last look ends the scan; any other key only rings.
bool esc_premuto() {
  if (!platform::key_waiting()) return false;
  if (tasto() == kEsc) return true;
  bell();
  return false;
}

}  // namespace

void scan_db() {
  int32_t LOOP = 1;  // wider than 16 bits: a header-only database counts passes very fast
  cls();
  for (const std::string& riga : platform::dir_wide("*.db")) plain_printf("%s\n", riga.c_str());

  plain_puts("\n");
  puts_attr(" Inserisci il nome del file da scandire ... ", kGiallo, kVerde);
  char nome_file[80] = "";
  if (in_str(nome_file, 12, kGiallo, kVerde) != 1) {
    vis_25(" Operazione Annullata.   ENTER per terminare ", kGiallo, kCiano);
    bell();
    tasto();
    canc_25();
    return;
  }
  if (file_db(nome_file) != 1) {
    return messaggio(" Il file  < %s >  non e` un Data_Base.  ENTER per terminare. ", nome_file);
  }
  std::string testo;
  if (platform::read_file(nome_file, testo) != 0) {
    return messaggio(" Non trovo il file  < %s > .  ENTER per terminare. ", nome_file);
  }

  cls();
  box_colore(1, 1, 80, 24, kGiallo, kVerde);
  scrivi(2, 1, " Scansione Data_Base ", kGiallo, kVerde);
  by();

  std::string buffer;
  for (;;) {
    vis_25(" ESC per terminare. ", kGiallo, kVerde);
    char passo[24];
    std::snprintf(passo, sizeof passo, " LOOP n.%d ", static_cast<int>(LOOP));
    scrivi(60, 1, passo, kRosso, kVerde);

    dbformat::LineReader righe(testo);
    righe.next(buffer);  // the header
    while (righe.next(buffer)) {
      if (esc_premuto()) return;
      // A line too short to hold a command string is not a record: nothing is sent for it.
      if (buffer.size() < static_cast<size_t>(dbformat::kCommandLen)) continue;
      mostra_riga(buffer);
      char FREQ[15];
      std::memcpy(FREQ, buffer.data(), dbformat::kCommandLen);
      FREQ[dbformat::kCommandLen] = '\0';
      tx();
      tx_freq(FREQ);
      int16_t ch_rs = leggi_livello();
      if (ch_rs == -1) return;
      if (livello(ch_rs) && !su_segnale(FREQ, buffer)) return;
    }
    ++LOOP;
    if (esc_premuto()) return;
  }
}
