// The spectrum analyzer's start-up and global state, and the text it shows: text goes to
// text cells with plain output and, while the graphics screen is shown, onto it as well
// (cells of 8 x 16 pixels), in the colours of the text cells. Keys are taken by character;
// keys without one (arrows, function keys) do nothing here.
#include "qvnanl/anl.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/errore.h"
#include "common/grafica.h"
#include "platform/clock/clock.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "qvnanl/anl_shared.h"
#include "screenlib/frames.h"
#include "screenlib/library.h"
#include "screenlib/video.h"

namespace qvnanl {

char freq[81];
char Modo[2];
char Step[2];
char Attenuatore[2];
int16_t ch_rs;
int risol;
ReceiverLink rs232;
long num_camp, step_int, freq_int, freq_int2, lop_err;
long freq_mem[kColonne];
int livello_mem[kColonne];

namespace {

// How long a port error stays on the message line when no key is pressed.
constexpr uint64_t kAttesaErrorePortaMs = 2000;

// Gives way to a key, which is left for the first form: the operator meant it for that.
void avviso_porta(const std::string& motivo) {
  Lo_Mess(motivo.substr(0, 80).c_str());
  const uint64_t fine = platform::now_ms() + kAttesaErrorePortaMs;
  while (platform::now_ms() < fine && !platform::key_waiting()) {
  }
  Message("");
}

// Text that is not a number gives 0; the delay is kept within a 16-bit count.
int16_t numero(const char* s) {
  char* fine;
  long v = std::strtol(s, &fine, 10);
  if (fine == s) return 0;
  return static_cast<int16_t>(std::clamp(v, 0L, 32767L));
}

}  // namespace

void mostra_celle(int x, int y, int n) {
  if (!gr().is_open()) return;
  const platform::Screen& s = platform::screen();
  for (int i = 0; i < n; ++i, ++x) {
    if (x > platform::Screen::kCols) {
      x = 1;
      ++y;
    }
    if (!platform::Screen::inside(x, y)) return;
    const platform::Cell& c = s.at(x, y);
    gr().cell_text(x, y, std::string(1, static_cast<char>(c.ch)), c.attr & 15, (c.attr >> 4) & 7);
  }
}

void segnala(const char* messaggio) {
  Message(messaggio);
  if (!gr().is_open()) {
    errore(1);
    return;
  }
  mostra_celle(1, 25, platform::Screen::kCols);
  const int x1 = (kErroreColonna - 1) * 8, y1 = (kErroreRiga - 1) * 16;
  const int x2 = x1 + kErroreLargo * 8 - 1, y2 = y1 + 6 * 16 - 1;
  std::unique_ptr<uint8_t[]> sotto(new (std::nothrow) uint8_t[platform::Graphics::image_size(x1, y1, x2, y2)]);
  if (sotto) gr().get_image(x1, y1, x2, y2, sotto.get());
  int riga = kErroreRiga;
  for (const std::string& r : errore_righe())
    gr().cell_text(kErroreColonna, riga++, r, Reverse & 15, (Reverse >> 4) & 7);
  gr().show();
  errore(1);
  if (sotto) gr().put_image(x1, y1, sotto.get());
  gr().show();
}

void modo_testo() {
  if (!gr().is_open()) return;
  gr().close();
  cls();
}

void anl_reset() {
  freq[0] = 0;
  Modo[0] = Step[0] = Attenuatore[0] = 0;
  ch_rs = 0;
  risol = 1;
  rs232 = ReceiverLink{};
  rs232.rit = 10;
  rs232.set_attesa(attendi_fino);
  rs232.set_interrotto(tasto_in_attesa);
  num_camp = 100;
  step_int = freq_int = freq_int2 = 0;
  lop_err = 500;
  std::fill(std::begin(freq_mem), std::end(freq_mem), 0);
  std::fill(std::begin(livello_mem), std::end(livello_mem), 0);
}

namespace {

void scrivi_testo(int x, int y, const char* testo) {
  gotoxy(x, y);
  plain_puts(testo);
  mostra_celle(x, y, static_cast<int>(std::strlen(testo)));
}

}  // namespace

void scrivi(int x, int y, const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  scrivi_testo(x, y, buf);
}

void messaggio(int x, int y, const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // Blank in the colours of a cleared screen: a message shown before (Message's reverse
  // bar) must not colour the new one.
  platform::Screen& s = platform::screen();
  if (!platform::Screen::inside(1, y)) return;
  for (int c = 1; c <= platform::Screen::kCols; ++c) s.at(c, y) = {' ', s.console_attr()};
  s.touch();
  mostra_celle(1, y, platform::Screen::kCols);
  scrivi_testo(x, y, buf);
}

void beep() { bell(); }

int anl_main() {
  cls();
  const int esito = anl_scansione();
  modo_testo();
  cls();
  return esito;
}

}  // namespace qvnanl

int qvnanl_run(int argc, char** argv) {
  using namespace qvnanl;
  anl_reset();
  grafica_init();
  Start_Library("qvn.CFG");

  if (argc < 3) {
    cls();
    plain_puts("\n\n\tBy T.Brugola\t\tUSO non ammesso ....\n\n");
    return 1;
  }
  const bool com1 = std::strcmp(argv[1], "0") == 0;
  rs232.porta = com1 ? 0 : 1;
  rs232.ind_dati = com1 ? 0x3F8 : 0x2F8;
  rs232.ind_modo = com1 ? 0x3FC : 0x2FC;
  rs232.rit = numero(argv[2]);

  if (std::string e = rs232.open(); !e.empty()) avviso_porta(e);
  return anl_main();
}
