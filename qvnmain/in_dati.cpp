// Keyboard fields of qvnmain. Keys come one character at a time through getch (an extended
// key is 0 and then its scan code); neither field stores an extended key, each of its two
// halves beeps. A field paints its own background, shows the next position as a highlighted
// cell and ends by itself when full.
#include "qvnmain/in_dati.h"

#include <cstdint>
#include <cstring>

#include "common/colori.h"
#include "common/grafica.h"
#include "platform/clock/clock.h"
#include "platform/terminal/keyboard.h"

namespace {

constexpr int kEnter = 13, kEsc = 27, kBackspace = 8;
constexpr int kMaxCifre = 20;
constexpr int kMaxStr = 80;

// The highlighted blank at (x, y); rev_msg's line end moves the cursor, so it is put back.
void evidenzia(int x, int y) {
  gotoxy(x, y);
  rev_msg(1, " ");
  gotoxy(x, y);
}

void dipingi_campo(int x0, int y0, int lung, int back) {
  box_colore(x0, y0, x0 + lung - 1, y0, back, back);
  gotoxy(x0, y0);
}

void scrivi_cella(int x, int y, int ch, int fore, int back) {
  gotoxy(x, y);
  putch_attr(ch, fore, back);
}

void rifiuta(const char* messaggio) {
  vis_25(messaggio, kGiallo, kRosso);
  bell();
  platform::pause_ms(1000);
}

// An extended key after its 0: no field stores it (a 0 would end a text and fill a one-character
// answer; a scan code would pass for a letter or a digit). Each of its two halves beeps.
void scarta_esteso() {
  bell();
  platform::getch();
  bell();
}

// Digits to a signed 16-bit value; more than a 16-bit field can hold stops at the maximum.
int valore_cifre(const char* cifre, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    v = v * 10 + (cifre[i] - '0');
    if (v > INT16_MAX) return INT16_MAX;
  }
  return v;
}

}  // namespace

int in_num_int(int num_cifre, int lo, int hi, int fore, int back) {
  if (num_cifre > kMaxCifre) {
    rifiuta("La stringa al massimo puo` essere di 20 caratteri");
    return -1;
  }
  const int x0 = wherex(), y0 = wherey();
  int valore;
  do {
    char cifre[kMaxCifre] = {};
    dipingi_campo(x0, y0, num_cifre, back);
    int p = 0;
    while (p < num_cifre) {
      evidenzia(x0 + p, y0);
      int c = platform::getch();
      if (c == kEnter) break;
      if (c == kEsc) {
        bell();
        return -1;
      }
      if (c == kBackspace) {
        if (p == 0) {
          bell();
        } else {
          --p;
          scrivi_cella(x0 + p, y0, ' ', back, back);
        }
      } else if (c == 0) {
        scarta_esteso();
      } else if (c >= '0' && c <= '9') {
        cifre[p] = static_cast<char>(c);
        scrivi_cella(x0 + p, y0, c, fore, back);
        ++p;
      } else {
        bell();
      }
    }
    valore = valore_cifre(cifre, p);
  } while (valore < lo || valore > hi);
  return valore;
}

int in_str(char* stringa, int lung_str, int fore, int back) {
  if (lung_str > kMaxStr) {
    rifiuta("La stringa al massimo puo` essere di 80 caratteri");
    std::strcpy(stringa, "ERRORE stringa max 80 caratteri.");
    return -1;
  }
  const int x0 = wherex(), y0 = wherey();
  dipingi_campo(x0, y0, lung_str, back);
  int p = 0;
  while (p < lung_str) {
    evidenzia(x0 + p, y0);
    int c = platform::getch();
    if (c == kEnter) break;
    if (c == kEsc) {
      bell();
      std::strcpy(stringa, "ESC");
      return -1;
    }
    if (c == kBackspace) {
      if (p == 0) {
        bell();
      } else {
        --p;
        scrivi_cella(x0 + p, y0, ' ', back, back);
      }
    } else if (c == 0) {
      scarta_esteso();
    } else {
      stringa[p] = static_cast<char>(c);
      scrivi_cella(x0 + p, y0, c, fore, back);
      ++p;
    }
  }
  stringa[p] = '\0';
  return 1;
}

void annulla() {
  canc_25();
  bell();
  vis_25("Inserimento dati ANNULLATO.     ENTER per continuare.", kGiallo, kRosso);
  // One key is one acknowledgement: the scan code of an extended key is taken too, so it
  // cannot land in the next field as a character.
  if (platform::getch() == 0) platform::getch();
  canc_25();
}

int inkey() { return platform::read_key(); }
