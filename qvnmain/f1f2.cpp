// Range scanner: steps the receiver from F1 to F2 by the tuning step, asks the level at each
// frequency and starts again at F1 after F2, counting passes, until ESC. Over a port that
// measures many channels at once, the channels ahead come from one measurement and are judged
// one by one in the same order. Positions are 1-based (column, row); colours are foreground,
// background numbers.
#include "qvnmain/f1f2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/colori.h"
#include "common/command_string.h"
#include "common/grafica.h"
#include "platform/clock/clock.h"
#include "platform/process/commands.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "qvnmain/main.h"
#include "qvnmain/rig.h"
#include "qvnmain/sman.h"

namespace {

constexpr int kEsc = 27, kEnter = 13;

std::vector<uint16_t> g_tenuti;  // keys typed during a reply wait

void scrivi(int x, int y, const char* s, int fore, int back) {
  gotoxy(x, y);
  puts_attr(s, fore, back);
}

void bianchi(int x, int y1, int y2, int n) {
  for (int y = y1; y <= y2; ++y) {
    gotoxy(x, y);
    plain_printf("%*s", n, "");
  }
}

// A reply shown on the debug line; control bytes would move the cursor or ring, so they
// show as "?".
char visibile(int16_t c) {
  unsigned char b = static_cast<unsigned char>(c);
  return (b < 32 || b == 127) ? '?' : static_cast<char>(b);
}

void mostra_ch_rs(int x, int y, int16_t ch_rs) {
  gotoxy(x, y);
  plain_printf("ch_rs = %c", visibile(ch_rs));
}

bool livello_segnale(int16_t c) { return c >= 'B' && c <= 'P'; }

void riga_frequenza(const char* F1, int32_t LOOP) {
  char riga[64];
  std::snprintf(riga, sizeof riga, " FREQUENZA = %s    LOOP = %d ", F1, static_cast<int>(LOOP));
  scrivi(10, 5, riga, kRosso, kCiano);
}

void blocco_informazioni(char MODO_DUSO, const char* Freq, const char* F2, const char* STEP,
                         const char* STEP_VAL) {
  scrivi(2, 9, MODO_DUSO == 'S' ? "      SCANNER da F1 a F2    " : "SCANNER da F1/F2 e memorizza",
         kGiallo, kCiano);
  scrivi(2, 10, " F1 ........... ", kRosso, kCiano);
  scrivi(2, 11, " F2 ........... ", kRosso, kCiano);
  scrivi(2, 12, " Attenuatore .. ", kRosso, kCiano);
  scrivi(2, 13, " Modo ......... ", kRosso, kCiano);
  scrivi(2, 14, " Step ......... ", kRosso, kCiano);
  scrivi(18, 10, Freq, kRosso, kCiano);
  scrivi(18, 11, F2, kRosso, kCiano);
  scrivi(18, 12, Freq[0] == 'T' ? "OFF         " : "ON          ", kRosso, kCiano);
  scrivi(18, 13, nome_modo(Freq[11]).c_str(), kRosso, kCiano);
  scrivi(18, 14, "            ", kRosso, kCiano);
  char step[24];
  std::snprintf(step, sizeof step, STEP[0] == 'K' ? "%s %sHz" : "%s %sz", STEP_VAL, STEP);
  scrivi(18, 14, step, kRosso, kCiano);
  vis_25("ESC per terminare", kGiallo, kVerde);
}

// Asks for the level until a usable reply: "B" to "P", or "%" for "A" and "%".
// -1 when ESC was typed meanwhile.
int16_t attendi_risposta() {
  int16_t ch_rs = 'z';
  for (;;) {
    ch_rs = rx_car();
    mostra_ch_rs(50, 5, ch_rs);
    if (ch_rs == '%' || ch_rs == 'A') {
      ch_rs = '%';
      break;
    }
    if (livello_segnale(ch_rs)) break;
    if (esc_in_attesa()) return -1;
  }
  fine_attesa();
  mostra_ch_rs(50, 5, ch_rs);
  return ch_rs;
}

// The levels of the channels ahead, from one band measurement: the run from `primo` by
// `passo`, judged one channel at a time.
struct Misura {
  int32_t primo = 0, passo = 0;
  std::vector<int16_t> livelli;
  size_t giudicati = 0;
  std::vector<std::string> trovate;  // Scanner e Memorizza's lines, stored once all are judged
  // Whether the level of channel `conteggio` is here, measured and not yet judged.
  bool pronta(int32_t conteggio) const {
    return giudicati < livelli.size() &&
           primo + static_cast<int64_t>(giudicati) * passo == conteggio;
  }
  void scarta() { livelli.clear(); }
};

// Between two tries of a broken line's band measurement; ESC is looked for meanwhile.
constexpr int kRiprovaBandaMs = 100;

// The channel's level from a band measurement of the channels from it up to F2 that one
// capture holds: "B" to "P", or "%" for "A" and "%"; -1 when ESC was typed meanwhile. A
// broken line is tried again until it measures.
int16_t livello_misurato(Misura& m, const char* F1, int32_t F1_int, int32_t F2_int, int32_t passo) {
  if (!m.pronta(F1_int)) {
    const char modo = F1[cmdstring::kLength - 1];
    const int64_t fino = std::min(F2_int, cmdstring::kMaxCount);
    int64_t n = std::max(canali_per_cattura(passo, modo), 1);
    n = passo > 0 && fino > F1_int ? std::min(n, (fino - F1_int) / passo + 1) : 1;
    m = Misura{F1_int, passo, std::vector<int16_t>(static_cast<size_t>(n)), 0, {}};
    const platform::BandRun giro{F1_int, std::max(passo, 1), static_cast<int>(n), modo,
                                 F1[0] == cmdstring::kAttenuatorIn};
    bool esc = false;
    auto basta = [&esc] { return esc = esc || esc_in_attesa(); };
    while (!rx_banda(giro, m.livelli, basta)) {
      for (int ms = 0; ms < kRiprovaBandaMs && !basta(); ms += 10) platform::pause_ms(10);
      if (esc) {
        m.scarta();
        return -1;
      }
    }
    fine_attesa();
  }
  const int16_t ch_rs = m.livelli[m.giudicati++];
  return livello_segnale(ch_rs) ? ch_rs : '%';
}

}  // namespace

void cancella() {
  bianchi(2, 2, 6, 76);
  bianchi(2, 10, 14, 39);
}

void cancella_tutto() { bianchi(2, 2, 22, 76); }

int avviso_qvntmp() {
  cls();
  plain_puts("\n\n\n\n\n\n\n\n\n\n");
  plain_puts("\tIl file  QVNTMP.TMP  e` il file in cui vengono registrate le\n");
  plain_puts("\tFrequenze trovate attive con relative Data e Ora.\n");
  plain_puts("\tIn particolare questo file e` usato  dalle  opzioni \"SCANNER\n");
  plain_puts("\te MEMORIZZA\" e da \"SINGOLA FREQUENZA\".\xFF\n");
  scrivi(14, 5, " ATTENZIONE sto per cancellare il file QVNTMP.TMP ", kGiallo, kRosso);
  vis_25(" ESC per terminare.    ENTER per continuare. ", kGiallo, kVerde);
  if (tasto() == kEsc) {
    cancella_tutto();
    return -1;
  }
  gotoxy(2, 10);
  if (platform::delete_file("QVNTMP.TMP") != 0) {
    // Old findings left in the file would pass for this run's: say so.
    vis_25(" NON posso cancellare il file  < QVNTMP.TMP >.  ENTER per continuare ", kRosso,
           kGrigio);
    bell();
    tasto();
    canc_25();
  }
  cls();
  return 1;
}

bool esc_in_attesa() {
  while (platform::key_waiting()) {
    uint16_t k = platform::read_key();
    if ((k & 0xFF) == kEsc) {
      g_tenuti.clear();
      return true;
    }
    g_tenuti.push_back(k);
  }
  return false;
}

void fine_attesa() {
  for (uint16_t k : g_tenuti) platform::inject_key(k);
  g_tenuti.clear();
}

int tasto() {
  const uint16_t k = platform::read_key();
  const int ch = k & 0xFF;
  return ch == 0xE0 && (k >> 8) != 0 ? 0 : ch;
}

void f1f2(char MODO_DUSO) {
  char F1[15], F2[15], Freq[15];
  char STEP[2], STEP_VAL[6];
  int32_t LOOP = 1;  // wider than the menu's 16 bits, so a long run never shows a negative pass

  cls();
  if (MODO_DUSO != 'S' && avviso_qvntmp() != 1) return;

  box_colore(1, 1, 80, 24, kGiallo, kCiano);
  scrivi(2, 1, MODO_DUSO == 'S' ? " SCANNER da F1 a F2 " : " SCANNER da F1 a F2 e memorizza ",
         kGiallo, kCiano);
  by();

  auto rinuncia = [] {
    cancella_tutto();
    bell();
    canc_25();
  };
  if (in_freq(" F1 ", 0) != 1 || in_freq2(" F2 ", 0) != 1) return rinuncia();
  if (in_step(" STEP ", 1) != 1) return rinuncia();
  int32_t F1_int = r_freq(F1);
  if (F1_int == -1) return rinuncia();
  int32_t F2_int = r_freq2(F2);
  if (F2_int == -1 || r_step(STEP, STEP_VAL) == -1) return rinuncia();
  std::strcpy(Freq, F1);
  bianchi(4, 6, 15, 32);
  bianchi(4, 17, 22, 32);

  const bool banda = canali_per_cattura(passo_conteggi(STEP, STEP_VAL), F1[11]) > 0;
  Misura misura;
  int ch;
  do {
    blocco_informazioni(MODO_DUSO, Freq, F2, STEP, STEP_VAL);
    // The keyboard is looked at before each channel asked for, and before each measurement.
    while (misura.pronta(F1_int) || !platform::key_waiting()) {
      int16_t ch_rs;
      if (banda) {
        riga_frequenza(F1, LOOP);
        ch_rs = livello_misurato(misura, F1, F1_int, F2_int, passo_conteggi(STEP, STEP_VAL));
        if (ch_rs != -1) mostra_ch_rs(50, 5, ch_rs);
      } else {
        tx_freq(F1);
        riga_frequenza(F1, LOOP);
        ch_rs = attendi_risposta();
      }
      if (ch_rs == -1) return cancella();
      if (livello_segnale(ch_rs)) {
        if (MODO_DUSO == 'S') {
          // Tuned there, the receiver plays the channel while the scan waits.
          if (banda) tx_freq(F1);
          misura.scarta();
          do {
            vis_25("ESC termina. ENTER continua. M sintonia manuale.", kGiallo, kVerde);
            ch = tasto();
            if (ch == kEsc) return cancella();
            if (ch == 'M') {
              F1_int = manuale(F1, F1_int);
              r_step(STEP, STEP_VAL);
              riga_frequenza(F1, LOOP);
            }
          } while (ch != kEnter);
        } else if (banda) {
          misura.trovate.push_back(riga_s(F1));
        } else {
          salva_s(F1);
        }
        vis_25("ESC per terminare", kGiallo, kVerde);
      }
      // A measurement's hits go to the file in one write once it has all been judged.
      if (banda && misura.giudicati == misura.livelli.size()) {
        salva_s(misura.trovate);
        misura.trovate.clear();
      }
      // At F2 no step can stay inside the range; a step refused at the 2032 MHz ceiling
      // leaves the count as it was. Both end the pass, so the scan never sticks at the top.
      int32_t prima = F1_int;
      if (F1_int < F2_int) F1_int = inc_freq(F1, F1_int, STEP, STEP_VAL);
      if (F1_int > F2_int || F1_int == prima) {
        ++LOOP;
        F1_int = r_freq(F1);
        if (F1_int == -1) return cancella();
      }
    }
    ch = tasto();
  } while (ch != kEsc);
  cancella();
}
