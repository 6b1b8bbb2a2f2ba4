/*
 * Draws a command string as big digits. vis_freq places the decimal points and unit names, then
 * moves a column position rightwards and hands each character to digit, which has glyph print four
 * rows of kGlifi. qvnnum_run shows two samples, waiting for a key after each.
 */
#include "qvnnum/num.h"

#include <cstring>

#include "common/big_digits.h"
#include "common/grafica.h"
#include "platform/terminal/keyboard.h"

namespace qvnnum {
namespace {

void glyph(int g, int x, int y) {
  for (int r = 0; r < 4; ++r) {
    gotoxy(x, y + r);
    plain_puts(kGlifi[g][r]);
  }
}

// "0" to "8" draw their own glyph; anything else draws the 9.
void digit(char c, int x, int y) { glyph(c >= '0' && c <= '8' ? c - '0' : 9, x, y); }

}  // namespace

void null(int x, int y) { glyph(kGlifoVuoto, x, y); }
void zero(int x, int y) { glyph(0, x, y); }
void uno(int x, int y) { glyph(1, x, y); }
void due(int x, int y) { glyph(2, x, y); }
void tre(int x, int y) { glyph(3, x, y); }
void quattro(int x, int y) { glyph(4, x, y); }
void cinque(int x, int y) { glyph(5, x, y); }
void sei(int x, int y) { glyph(6, x, y); }
void sette(int x, int y) { glyph(7, x, y); }
void otto(int x, int y) { glyph(8, x, y); }
void nove(int x, int y) { glyph(9, x, y); }

void punto(int x, int y) {
  gotoxy(x, y);
  plain_puts("   \xDF");
}

void vis_freq(const char* freq) {
  punto(36, 4);
  punto(66, 4);
  gotoxy(18, 5);
  plain_puts("MHz");
  gotoxy(50, 5);
  plain_puts("KHz");
  gotoxy(73, 5);
  plain_puts("Hz");

  int len = static_cast<int>(std::strlen(freq));
  int mhz_digits = len == 12 ? 4 : len == 11 ? 3 : len == 10 ? 2 : 1;
  int khz_pos = mhz_digits + 3;  // 1-based position of the first kHz digit
  int p = 0;
  for (int i = 1; i <= mhz_digits; ++i) {
    p += 10;
    // The start column depends on length so the MHz part ends at column 31 or 32: four digits take
    // 1, 11, 21, 31.
    if (i == 1) {
      switch (len) {
        case 12: p = 1; break;
        // Blanks the thousands slot, where a four-digit value drawn before would leave its first
        // digit.
        case 11: null(1, 1); p = 11; break;
        case 10: p = 22; break;
        default: p = 32; break;
      }
    }
    digit(freq[i], p, 1);
  }
  for (int k = 0; k < 3; ++k) {
    p += 10;
    digit(freq[khz_pos - 1 + k], p, 1);
  }
  // Offset 4 passes three kHz digits and a dot: for "T1950.101.0A" khz_pos is 7, giving index 10.
  p += 10;
  digit(freq[khz_pos - 1 + 4], p, 1);
}

}  // namespace qvnnum

int qvnnum_run(int, char**) {
  grafica_init();
  cls();
  qvnnum::vis_freq("T1950.101.0A");
  platform::read_key();
  qvnnum::vis_freq("T950.202.0A");
  platform::read_key();
  // The shell goes on below the display instead of over its last row.
  gotoxy(1, 7);
  return 0;
}
