// The cursor over the plot: a vertical line shows the frequency of any column, a marker a
// reference column and the difference between the two; the receiver can be tuned to the
// cursor's frequency. The saved half of the plot under the cursor takes the line away again.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "common/colori.h"
#include "common/command_string.h"
#include "common/grafica.h"
#include "platform/terminal/keyboard.h"
#include "qvnanl/anl.h"
#include "qvnanl/anl_shared.h"
#include "screenlib/video.h"

namespace qvnanl {

namespace {

// Up to `max` characters with echo at the cursor; Backspace takes one back, Enter ends, Esc
// ends with nothing typed.
void leggi_riga(char* buf, int max) {
  int n = 0;
  for (;;) {
    const int c = carattere(platform::read_key());
    if (c == kEnter) break;
    if (c == kEsc) {
      n = 0;
      break;
    }
    if (c == kBackspace) {
      if (n == 0) continue;
      --n;
      const int x = wherex() - 1, y = wherey();
      gotoxy(x, y);
      plain_puts(" ");
      gotoxy(x, y);
      mostra_celle(x, y, 1);
      continue;
    }
    if (c < 32 || n >= max) continue;
    buf[n++] = static_cast<char>(c);
    const int x = wherex(), y = wherey();
    const char s[2] = {static_cast<char>(c), 0};
    plain_puts(s);
    mostra_celle(x, y, 1);
  }
  buf[n] = 0;
}

}  // namespace

void anl_elabfreq(int x) {
  const long f = x >= 0 && x < kColonne ? freq_mem[x] : 0;
  std::snprintf(freq, sizeof freq, "%s",
                cmdstring::format(Attenuatore[0], static_cast<int32_t>(f), Modo[0]).c_str());
}

namespace {

// The saved half of the plot under the cursor; the right half reaches the frame of the
// widest plot, so no cursor line is ever left behind.
struct Meta {
  int x1, x2;
};
constexpr int kMetaFondo = 295, kConfine = 300;

Meta meta(int area) {
  if (area == 1) return {0, kConfine};
  return {kConfine, std::max<int>(600, static_cast<int>(num_camp) + 3)};
}

void togli_marcatore(int x_ol) {
  gr().set_color(kNero);
  for (int y : {291, 295, 300})
    for (int k = 0; k <= 10; ++k) gr().text(x_ol - 3 + k, y, "X");
}

}  // namespace

void anl_cursore(int ultima) {
  gr().set_color(kVerdeChiaro);
  scrivi(1, 24, "%56s", "");
  messaggio(1, 25, " Comandi disponibili  ESC ACLUWN + - D I S ");
  int i = 1;
  scrivi(30, 23, "Inc/Dec = %d", i);

  // One buffer serves both halves, so crossing column 300 never runs out of memory.
  const Meta m1 = meta(1), m2 = meta(2);
  const size_t misura = std::max(platform::Graphics::image_size(m1.x1, 0, m1.x2, kMetaFondo),
                                 platform::Graphics::image_size(m2.x1, 0, m2.x2, kMetaFondo));
  std::unique_ptr<uint8_t[]> immagine(new (std::nothrow) uint8_t[misura]);
  if (!immagine) {
    messaggio(1, 25, " Memoria insufficente.  ENTER per terminare.");
    beep();
    platform::read_key();
    scrivi(1, 25, "%44s", "");
    return;
  }

  // Only the columns the sweep reached have a frequency: a sweep that stopped at the upper
  // limit before column 50 starts the cursor at its last column and keeps it there.
  ultima = std::clamp(ultima, 1, std::min(static_cast<int>(num_camp) + 1, kColonne - 1));
  int x = std::min(50, ultima), x_ol = x;
  long marcatore = freq_mem[x];
  int area = 1;
  gr().get_image(m1.x1, 0, m1.x2, kMetaFondo, immagine.get());

  int tasto = 0;
  for (;;) {
    if (tasto == '+' && x + static_cast<long>(i) >= 1 && x + static_cast<long>(i) <= ultima) x += i;
    if (tasto == '-' && x - static_cast<long>(i) >= 1 && x - static_cast<long>(i) <= ultima) x -= i;
    if (tasto == 'i' || tasto == 'I') {
      scrivi(1, 24, "Incremento attuale %d inserisci il nuovo valore : ", i);
      char inbuf[20];
      leggi_riga(inbuf, 19);
      char* fine;
      const long v = std::strtol(inbuf, &fine, 10);
      if (fine != inbuf) i = static_cast<int>(std::clamp(v, -32768L, 32767L));
      while (platform::key_waiting()) platform::read_key();
      scrivi(1, 24, "%56s", "");
      scrivi(30, 23, "%19s", "");
      scrivi(30, 23, "Inc/Dec = %d", i);
    }
    const int voluta = x >= kConfine ? 2 : 1;
    if (voluta != area) {
      const Meta vecchia = meta(area), nuova = meta(voluta);
      gr().put_image(vecchia.x1, 0, immagine.get());
      // Saved with the half, the tick would come back there after the marker moved; it is
      // drawn again below anyway.
      gr().set_color(kNero);
      gr().line(x_ol, 291, x_ol, 302);
      gr().set_color(kVerdeChiaro);
      gr().get_image(nuova.x1, 0, nuova.x2, kMetaFondo, immagine.get());
      area = voluta;
    }
    gr().put_image(meta(area).x1, 0, immagine.get());
    gr().line(x, 0, x, 290);
    gr().line(x_ol, 290, x_ol, 302);
    anl_elabfreq(x);
    scrivi(60, 24, "FREQ: %s", freq);
    if (tasto == 'd' || tasto == 'D') {
      togli_marcatore(x_ol);
      x_ol = x;
      marcatore = freq_mem[x];
      gr().set_color(kVerdeChiaro);
      gr().line(x_ol, 290, x_ol, 302);
    }
    const long delta_f = freq_mem[x] - marcatore;
    scrivi(1, 24, " Delta =                ");
    if (risol == 1) scrivi(1, 24, " Delta = %ld KHz", delta_f / 10);
    else scrivi(1, 24, " Delta = %ld00 Hz ", delta_f);
    if (tasto == 's' || tasto == 'S') tx_freq();
    if (tasto > 0 && tasto < 128 && cmdstring::is_mode(static_cast<char>(tasto))) {
      Modo[0] = static_cast<char>(tasto);
      anl_elabfreq(x);
      tx_freq();
      scrivi(60, 24, "FREQ: %s", freq);
    }
    tasto = carattere(platform::read_key());
    if (tasto == kEsc) break;
  }
  togli_marcatore(x_ol);
  gr().put_image(meta(area).x1, 0, immagine.get());
  scrivi(1, 25, "%36s", "");
  gr().set_color(kCiano);
}

}  // namespace qvnanl
