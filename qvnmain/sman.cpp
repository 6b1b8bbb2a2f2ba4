// Manual tuning: "+" and "-" step the working command string, S, M and A change step, mode
// and attenuator through the forms, R stores the frequency in QVNTMP.DB, ESC leaves. Every
// key press re-sends the string and redraws the big digits, the meter box and the value
// block (rows 12 to 14, red on cyan); between keys only the meter bar is fed.
#include "qvnmain/sman.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/colori.h"
#include "common/grafica.h"
#include "common/modes.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "qvnmain/num.h"
#include "qvnmain/rig.h"
#include "qvnmain/smt.h"

namespace {

constexpr int kEsc = 27;

constexpr const char* kAiuto =
    "ESC per terminare, S step, M modo di ricezione, A attenuatore, R registra";

// The two entries differ only in these points.
struct Variante {
  bool manuale;   // the scanners' entry: tx before every command string
  int larghezza;  // width of the value texts (12 in manuale, 10 in s_man)
};

void blank_righe(int x, int y1, int y2, int n) {
  const std::string vuoto(static_cast<size_t>(n), ' ');
  for (int y = y1; y <= y2; ++y) {
    gotoxy(x, y);
    plain_puts(vuoto.c_str());
  }
}

void valore(int y, const char* testo, int larghezza) {
  char s[32];
  std::snprintf(s, sizeof s, "%-*s", larghezza, testo);
  gotoxy(18, y);
  puts_attr(s, kRosso, kCiano);
}

void aiuto() { vis_25(kAiuto, kGiallo, kVerde); }

// The mode letter ends the string (position 12 of a full one).
char* lettera_modo(char* Freq) {
  const size_t l = std::strlen(Freq);
  return l > 1 ? Freq + l - 1 : nullptr;
}

// The screen loop until ESC, or until the step file cannot be read back; gives the count.
int32_t ciclo(const Variante& v, char* Freq, int32_t Freq_SM, char* STEP, char* STEP_VAL) {
  int16_t mancate = MANCATE_MANUALE;
  char MODO[2] = "";
  char ATTENUATORE[2] = "";
  for (;;) {
    vis_smitter();
    if (v.manuale) tx();
    tx_freq(Freq);
    vis_freq(Freq);
    if (!v.manuale) blank_righe(10, 10, 10, 41);
    gotoxy(2, 12);
    puts_attr(" Attenuatore .. ", kRosso, kCiano);
    gotoxy(2, 13);
    puts_attr(" Modo ......... ", kRosso, kCiano);
    gotoxy(2, 14);
    puts_attr(" Step ......... ", kRosso, kCiano);
    valore(12, Freq[0] == 'T' ? "OFF" : "ON", v.larghezza);
    const char* modo = lettera_modo(Freq);
    valore(13, nome_modo(modo ? *modo : '\0', v.larghezza).c_str(), v.larghezza);
    valore(14, "", v.larghezza);
    char passo[32];
    std::snprintf(passo, sizeof passo, STEP[0] == 'K' ? "%s %sHz" : "%s %sz", STEP_VAL, STEP);
    gotoxy(18, 14);
    puts_attr(passo, kRosso, kCiano);

    while (!platform::key_waiting()) aggiorna_segnale(rx_car(), mancate);
    // An extended key is one key, so its scan code cannot pass for a letter.
    const int ch = platform::read_key() & 0xFF;
    switch (ch) {
      case 'S': case 's':
        in_step(" STEP ", 1);
        if (r_step(STEP, STEP_VAL) == -1) return Freq_SM;
        aiuto();
        break;
      case 'M': case 'm':
        in_modo(" Modo di ricezione ", 1, MODO);
        if (char* m = lettera_modo(Freq)) *m = MODO[0];
        aiuto();
        break;
      case 'A': case 'a':
        in_attenuatore(" ATTENUATORE ", 1, ATTENUATORE);
        Freq[0] = ATTENUATORE[0];
        aiuto();
        break;
      case '+': Freq_SM = inc_freq(Freq, Freq_SM, STEP, STEP_VAL); break;
      case '-': Freq_SM = dec_freq(Freq, Freq_SM, STEP, STEP_VAL); break;
      case 'R': case 'r':
        vis_25("Attendi sto salvando la frequenza, la data e l'ora nel file QVNTMP.DB", kRosso,
               kCiano);
        salva_f(Freq);
        aiuto();
        break;
      case kEsc: return Freq_SM;
      default: break;
    }
  }
}

}  // namespace

std::string nome_modo(char lettera, int larghezza) {
  const modes::Mode* m = modes::find(lettera);
  char s[32];
  std::snprintf(s, sizeof s, "%-*s", larghezza, m ? m->nome : "USB");  // any other byte: USB
  return s;
}

int16_t s_man() {
  char Freq[20] = "";
  char STEP[2] = "";
  char STEP_VAL[6] = "";
  int32_t Freq_SM = 0;
  if (in_freq(" FREQUENZA ", 1) == 1 && in_step(" STEP ", 1) == 1) {
    Freq_SM = r_freq(Freq);
    if (Freq_SM != -1 && r_step(STEP, STEP_VAL) != -1) {
      aiuto();
      Freq_SM = ciclo({false, 10}, Freq, Freq_SM, STEP, STEP_VAL);
    }
  }
  blank_righe(2, 2, 22, 76);
  blank_righe(30, 12, 16, 39);
  canc_25();
  return static_cast<int16_t>(Freq_SM);
}

int32_t manuale(char* Freq, int32_t Freq_SM) {
  char STEP[2] = "";
  char STEP_VAL[6] = "";
  if (r_step(STEP, STEP_VAL) == -1) return Freq_SM;
  blank_righe(2, 2, 6, 76);
  aiuto();
  Freq_SM = ciclo({true, 12}, Freq, Freq_SM, STEP, STEP_VAL);
  blank_righe(2, 2, 6, 76);
  blank_righe(30, 12, 16, 39);
  canc_25();
  return Freq_SM;
}
