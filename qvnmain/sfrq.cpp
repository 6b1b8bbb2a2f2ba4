// Single-frequency monitor: keeps the receiver on one frequency and records in QVNTMP.TMP,
// with date and time, when a signal has been there (ON) or away (OFF) without a break for
// the ON/OFF delay. Time is the PC tick count (18.2 a second since midnight).
#include "qvnmain/sfrq.h"

#include <cstdint>
#include <cstdio>

#include "common/colori.h"
#include "common/grafica.h"
#include "platform/clock/clock.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "qvnmain/num.h"
#include "qvnmain/rig.h"
#include "qvnmain/sman.h"

namespace {

constexpr int kEsc = 27;
constexpr uint32_t kTickGiorno = 1573040;  // the tick count goes back to 0 at midnight
constexpr double kTickSecondo = 18.2;

// How a usable reply moves the state: valuta() takes the row of the reply's class.
struct Regola {
  bool presente;          // "B".."P" (true) or "%" (false)
  char registrato;        // Segnale once this record is made
  int16_t presenza;       // Presenza_Segnale of a run of this class
  const char* messaggio;  // at (10, 18)
  const char* onoff;      // for salva_sing
};
constexpr Regola kRegole[] = {
    {true, 'N', 1, "Segnale ON ....", "ON"},
    {false, 'F', 0, "Segnale OFF ...", "OFF"},
};

struct Stato {
  char Freq[15];
  int RIT;
  char Segnale = '0';
  int16_t Presenza_Segnale = 3;
  uint32_t t_inizio = 0;
  uint32_t delta_t = 0;
};

void scrivi(int x, int y, const char* s, int fore, int back) {
  gotoxy(x, y);
  puts_attr(s, fore, back);
}

void mostra_ritardo(const Stato& s) {
  gotoxy(40, 14);
  plain_printf(" Ritardo Attuale = %03lu ", static_cast<unsigned long>(s.delta_t));
}

void riavvia(Stato& s) {
  s.t_inizio = platform::clock().ticks();
  s.delta_t = 0;
}

// Whole seconds since t_inizio; a run that spans midnight counts on past it. A count a
// little behind the start is a clock set back, not midnight: it measures nothing yet.
void misura(Stato& s) {
  uint32_t t_attuale = platform::clock().ticks();
  uint64_t fine = t_attuale;
  if (t_attuale < s.t_inizio) {
    if (s.t_inizio - t_attuale < kTickGiorno / 2) {
      s.delta_t = 0;
      return;
    }
    fine += kTickGiorno;
  }
  s.delta_t = static_cast<uint32_t>(fine / kTickSecondo - s.t_inizio / kTickSecondo);
}

void valuta(Stato& s, int16_t ch_rs) {
  const bool presente = ch_rs != '%';
  const Regola& r = kRegole[0].presente == presente ? kRegole[0] : kRegole[1];
  if (s.Segnale == r.registrato) {
    riavvia(s);
  } else if (s.Presenza_Segnale == r.presenza) {
    misura(s);
    if (s.delta_t >= static_cast<uint32_t>(s.RIT)) {
      s.Segnale = r.registrato;
      gotoxy(10, 18);
      plain_puts(r.messaggio);
      salva_sing(s.Freq, r.onoff);
      bell();
    }
  } else {
    s.Presenza_Segnale = r.presenza;
    s.t_inizio = platform::clock().ticks();
  }
}

// Asks until "%" or "B".."P"; line ends are skipped, any other byte restarts the run.
// -1 when ESC was typed meanwhile.
int16_t attendi_risposta(Stato& s) {
  int16_t ch_rs = 'z';
  for (;;) {
    platform::pause_ms(10);
    ch_rs = rx_car();
    if (ch_rs == '%' || (ch_rs >= 'B' && ch_rs <= 'P')) break;
    if (ch_rs != '\n' && ch_rs != '\r') {
      riavvia(s);
      mostra_ritardo(s);
    }
    if (esc_in_attesa()) return -1;
  }
  fine_attesa();
  gotoxy(50, 10);
  plain_printf("ch_rs = %c", static_cast<char>(ch_rs));
  mostra_ritardo(s);
  return ch_rs;
}

void valori(const Stato& s) {
  scrivi(2, 11, " FREQUENZA .... ", kRosso, kCiano);
  scrivi(2, 12, " Attenuatore .. ", kRosso, kCiano);
  scrivi(2, 13, " Modo ......... ", kRosso, kCiano);
  scrivi(2, 14, " Ritardo ON/OFF ", kRosso, kCiano);
  scrivi(18, 14, "            ", kRosso, kCiano);
  char rit[16];
  std::snprintf(rit, sizeof rit, "%d sec. ", s.RIT);
  scrivi(18, 14, rit, kRosso, kCiano);
  scrivi(18, 11, s.Freq, kRosso, kCiano);
  scrivi(18, 12, s.Freq[0] == 'T' ? "OFF         " : "ON          ", kRosso, kCiano);
  scrivi(18, 13, nome_modo(s.Freq[11]).c_str(), kRosso, kCiano);
}

}  // namespace

void sing_freq() {
  Stato s;
  if (avviso_qvntmp() != 1) return;
  box_colore(1, 1, 80, 24, kGiallo, kCiano);
  scrivi(2, 1, " MONITORIZZA singola Frequenza ", kGiallo, kCiano);
  by();
  if (in_freq(" FREQUENZA ", 1) != 1 || r_freq(s.Freq) == -1) {
    bell();
    cancella_tutto();
    return;
  }
  s.RIT = in_ritardo();
  vis_freq(s.Freq);

  char MODO[2], ATTENUATORE[2];
  for (;;) {
    valori(s);
    tx_freq(s.Freq);
    vis_25("ESC per terminare, M modo, A attenuatore, R ritrdo.", kGiallo, kVerde);
    while (!platform::key_waiting()) {
      int16_t ch_rs = attendi_risposta(s);
      if (ch_rs == -1) return;
      valuta(s, ch_rs);
    }
    switch (tasto()) {
      case 'M':
      case 'm':
        in_modo(" Modo di ricezione ", 1, MODO);
        s.Freq[11] = MODO[0];
        break;
      case 'A':
      case 'a':
        in_attenuatore(" ATTENUATORE ", 1, ATTENUATORE);
        s.Freq[0] = ATTENUATORE[0];
        break;
      case 'R':
      case 'r':
        s.RIT = in_ritardo();
        break;
      case kEsc:
        return;
      default:
        break;
    }
  }
}
