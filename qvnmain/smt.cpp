// The signal meter on rows 12 to 16 from column 30. A level letter k = L - "A" has its segment
// (two cells of code 177, console output) at columns 32 + 2k and 33 + 2k of row 15; the bar
// area ends with one more slot at columns 64-65 that is only ever blanked. Blanks use plain
// output, so the green of the box stays.
#include "qvnmain/smt.h"

#include <string>

#include "common/colori.h"
#include "common/grafica.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/link.h"

namespace {

constexpr int kRigaBarra = 15, kInizioBarra = 32, kLarghezzaBarra = 34;
constexpr int kEsc = 27;
constexpr int kMaxMancate = 50;
constexpr int kSegmento = 177;

bool livello(int16_t ch_rs) { return ch_rs >= 'A' && ch_rs <= 'P'; }

void cancella_box() {
  const std::string vuoto(39, ' ');
  for (int y = 12; y <= 16; ++y) {
    gotoxy(30, y);
    plain_puts(vuoto.c_str());
  }
}

void cancella_barra() {
  gotoxy(kInizioBarra, kRigaBarra);
  plain_puts(std::string(kLarghezzaBarra, ' ').c_str());
}

}  // namespace

void vis_smitter() {
  cancella_box();
  box_colore(30, 12, 67, 16, kGiallo, kVerde);
  gotoxy(31, 13);
  puts_attr("              SEGNALE               ", kGiallo, kVerde);
  gotoxy(31, 14);
  puts_attr("    1    3     5     7     9   9+   ", kGiallo, kVerde);
  gotoxy(31, 15);
  puts_attr(std::string(36, ' ').c_str(), kGiallo, kVerde);
}

void vis_segnale2(int16_t ch_rs) {
  if (!livello(ch_rs)) return;
  int x = kInizioBarra;
  for (int l = 'A'; l <= ch_rs; ++l, x += 2) {
    gotoxy(x, kRigaBarra);
    console_printf("%c%c", kSegmento, kSegmento);
  }
  for (int l = ch_rs + 1; l <= 'Q'; ++l, x += 2) {
    gotoxy(x, kRigaBarra);
    plain_puts("  ");
  }
}

void vis_segnale() { vis_segnale2(rx_car()); }

void aggiorna_segnale(int16_t ch_rs, int16_t& mancate) {
  if (livello(ch_rs)) {
    mancate = 0;
    vis_segnale2(ch_rs);
    return;
  }
  if (++mancate > kMaxMancate) {
    cancella_barra();
    mancate = 0;
  }
}

void smitter() {
  vis_smitter();
  vis_25(" < ESC >  per terminare ", kNero, kGrigio);
  int16_t mancate = MANCATE_SMITTER;
  for (;;) {
    while (!platform::key_waiting()) aggiorna_segnale(rx_car(), mancate);
    // An extended key is one key: its scan code is taken with it.
    if ((platform::read_key() & 0xFF) == kEsc) break;
    bell();
  }
  cancella_box();
  canc_25();
}
