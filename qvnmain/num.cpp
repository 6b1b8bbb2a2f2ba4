// Big digits across rows 2 to 5 (glyphs of common/big_digits.h): digits and dot in yellow on
// black with attribute output; the blank glyph uses plain output, so its cells keep their colours.
// Positions are 1-based (column, row).
#include "qvnmain/num.h"

#include <cstring>

#include "common/big_digits.h"
#include "common/colori.h"
#include "common/grafica.h"

namespace {

constexpr int kRigaCifre = 2;

void glifo(int g, int16_t x, int16_t y) {
  for (int r = 0; r < 4; ++r) {
    gotoxy(x, y + r);
    if (g == kGlifoVuoto)
      plain_puts(kGlifi[g][r]);
    else
      puts_attr(kGlifi[g][r], kGiallo, kNero);
  }
}

// "0" to "8" have their own glyph; any other character shows the 9.
void cifra(char c, int16_t x, int16_t y) { glifo(c >= '0' && c <= '8' ? c - '0' : 9, x, y); }

struct Disposizione {
  int cifre_mhz;  // MHz digits in the string
  int p_inizio;   // running cell position of the first MHz digit
};
// By string length: 12, 11, 10, anything else.
Disposizione disposizione(size_t lung) {
  switch (lung) {
    case 12: return {4, 1};
    case 11: return {3, 11};
    case 10: return {2, 22};
    default: return {1, 32};
  }
}

}  // namespace

void zero(int16_t x, int16_t y) { glifo(0, x, y); }
void uno(int16_t x, int16_t y) { glifo(1, x, y); }
void due(int16_t x, int16_t y) { glifo(2, x, y); }
void tre(int16_t x, int16_t y) { glifo(3, x, y); }
void quattro(int16_t x, int16_t y) { glifo(4, x, y); }
void cinque(int16_t x, int16_t y) { glifo(5, x, y); }
void sei(int16_t x, int16_t y) { glifo(6, x, y); }
void sette(int16_t x, int16_t y) { glifo(7, x, y); }
void otto(int16_t x, int16_t y) { glifo(8, x, y); }
void nove(int16_t x, int16_t y) { glifo(9, x, y); }
void null(int16_t x, int16_t y) { glifo(kGlifoVuoto, x, y); }

void punto(int16_t x, int16_t y) {
  gotoxy(x, y);
  puts_attr("   \xDF", kGiallo, kNero);
}

int vis_freq(const char* FREQ) {
  punto(37, 5);
  punto(67, 5);
  gotoxy(18, 6);
  puts_attr("MHz", kGiallo, kNero);
  gotoxy(50, 6);
  puts_attr("KHz", kGiallo, kNero);
  gotoxy(73, 6);
  puts_attr("Hz", kGiallo, kNero);

  const size_t lung = std::strlen(FREQ);
  const Disposizione d = disposizione(lung);
  // A short string reads blanks (the 9 glyph) instead of memory past its end.
  char s[16];
  std::memset(s, ' ', sizeof s);
  std::memcpy(s, FREQ, lung < sizeof s ? lung : sizeof s);
  // The 11-character layout starts one cell right: the old leftmost digit must go.
  if (lung == 11) null(2, kRigaCifre);
  int p = d.p_inizio;
  for (int i = 1; i <= d.cifre_mhz; ++i, p += 10) cifra(s[i], static_cast<int16_t>(p + 1), kRigaCifre);
  const int khz = d.cifre_mhz + 2;  // index of the first kHz digit (position + 1 is 1-based)
  for (int i = 0; i < 3; ++i, p += 10) cifra(s[khz + i], static_cast<int16_t>(p + 1), kRigaCifre);
  cifra(s[khz + 4], static_cast<int16_t>(p + 1), kRigaCifre);
  return d.cifre_mhz;
}
