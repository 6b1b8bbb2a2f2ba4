// The spectrum analyzer. The plot is 288 pixels high, 18 per level, one column per step,
// column 0 the frame; text goes to text cells with plain output and, while the graphics
// screen is shown, onto it as well (cells of 8 x 16 pixels), in the colours of the text cells.
// Keys are taken by character; keys without one (arrows, function keys) do nothing here.
#include "qvnanl/anl.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/errore.h"
#include "common/grafica.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/serial.h"
#include "screenlib/fields.h"
#include "screenlib/frames.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

namespace qvnanl {

char freq[81];
char Modo[2];
char Step[2];
char Attenuatore[2];
unsigned char ch_rs;
int risol;
ReceiverLink rs232;
long num_camp, step_int, freq_int, freq_int2, lop_err;
long freq_mem[kColonne];
int livello_mem[kColonne];

namespace {

constexpr long kFreqMin = 1000, kFreqMax = 20320000;
constexpr uint8_t kDtr = 0x01, kRts = 0x02, kCr = 13;
constexpr int kLungComando = 12;
constexpr int kMaxY = 288, kScala = 18;
constexpr int kEsc = 27, kEnter = 13, kBackspace = 8;
constexpr const char* kPausaEsc = "P pausa. ESC esci.";
constexpr const char* kMenuFine = "ESC esci. C cursore. ENTER ripeti.";
constexpr const char* kPng = "qvnanl.png";
constexpr const char* kCsv = "qvnanl.csv";
// How long a port error stays on the message line when no key is pressed.
constexpr uint64_t kAttesaErrorePortaMs = 2000;
// How long the communication report stays up before it is blanked: its bell returns at once
// here, and the report would never be seen.
constexpr int kAvvisoComunicazioneMs = 250;

struct Etichetta {
  const char* testo;
  int y;
};
constexpr Etichetta kScalaLivelli[] = {
    {"9+", 20}, {"8", 58}, {"7", 90}, {"6", 130}, {"5", 160}, {"3", 200}, {"1", 250},
};

platform::Graphics& gr() { return platform::graphics(); }

int carattere(uint16_t tasto) { return tasto & 0xFF; }
bool livello(unsigned char c) { return c >= 'A' && c <= 'P'; }

// Text cells (x, y) to (x + n - 1, y) of the text screen, shown on the graphics screen.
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

// Every pause of an exchange lets the window catch up first, inside the same `ms`, so that
// showing the plot does not slow the sweep.
void attendi(int ms) {
  const uint64_t fine = platform::now_ms() + static_cast<uint64_t>(std::max(ms, 0));
  gr().idle();
  const uint64_t ora = platform::now_ms();
  platform::pause_ms(ora < fine ? static_cast<int64_t>(fine - ora) : 0);
}

void scrivi_dati(uint8_t b) { platform::outp(static_cast<uint16_t>(rs232.ind_dati), b); }
void scrivi_modo(uint8_t v) { platform::outp(static_cast<uint16_t>(rs232.ind_modo), v); }

// A message on row 25 and the error signal; on the graphics screen too while it is shown,
// where the ERRORE rows go again once the beeps are over and the message stays.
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

// The key check between steps: the key waiting, if any; "P" pauses until the next key,
// which becomes the key.
int anl_tasto() {
  if (!platform::key_waiting()) return 0;
  int tasto = carattere(platform::read_key());
  if (tasto == 'P') {
    scrivi(20, 25, "PAUSA .... ENTER per proseguire ESC per terminare.");
    beep();
    tasto = carattere(platform::read_key());
    scrivi(20, 25, "%50s", "");
    scrivi(30, 25, "%s", kPausaEsc);
  }
  return tasto;
}

void problemi_comunicazione() {
  scrivi(1, 25, "Problemi di comunicazione tra PC e QUORVAN");
  beep();
  gr().show();
  platform::pause_ms(kAvvisoComunicazioneMs);
  scrivi(1, 25, "%42s", "");
  scrivi(30, 25, "%s", kPausaEsc);
}

std::string motivo_grafica;  // why the graphics screen could not be shown

void grafica_mancante() {
  cls();
  box(10, 10, 58, 20);
  box(11, 11, 57, 19);
  gotoxy(11, 10);
  rev_msg(0, "By T.Brugola");
  gotoxy(15, 14);
  rev_msg(0, "Serve un monitor grafico o ti mancano");
  gotoxy(15, 15);
  rev_msg(0, "i driver grafici *.DRV");
  gotoxy(2, 22);
  plain_printf("%.78s", motivo_grafica.c_str());
  Message("ENTER per terminare...");
  Get_One_Char();
}

void avviso_porta(const std::string& motivo) {
  Lo_Mess(motivo.substr(0, 80).c_str());
  const uint64_t fine = platform::now_ms() + kAttesaErrorePortaMs;
  while (platform::now_ms() < fine) {
    if (platform::key_waiting()) {
      platform::read_key();
      break;
    }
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

bool uguale(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Back to the text screen from the graphics one. Switching the video mode blanked the text
// written while the plot was shown, so it is blanked here too: it belonged to the plot.
void modo_testo() {
  if (!gr().is_open()) return;
  gr().close();
  cls();
}

}  // namespace

void anl_reset() {
  freq[0] = 0;
  Modo[0] = Step[0] = Attenuatore[0] = 0;
  ch_rs = 0;
  risol = 1;
  rs232 = ReceiverLink{};
  num_camp = 100;
  step_int = freq_int = freq_int2 = 0;
  lop_err = 500;
  std::fill(std::begin(freq_mem), std::end(freq_mem), 0);
  std::fill(std::begin(livello_mem), std::end(livello_mem), 0);
}

void scrivi(int x, int y, const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  gotoxy(x, y);
  plain_puts(buf);
  mostra_celle(x, y, static_cast<int>(std::strlen(buf)));
}

void beep() { bell(); }

int in_freq(const char* titolo_pagina, const char* titolo_riquadro) {
  cls();
  Draw_Frame(1, 1, 79, 24, 0, "NR", titolo_pagina, Cyan);
  Clear_Frame(Green, 26, 7, 33, 10);
  Draw_Frame(26, 7, 33, 11, 2, "NR", titolo_riquadro, Normal);

  PInfo p;
  std::memset(&p, 0, sizeof p);
  FieldLineNum = 0;
  int16_t pagina = 0;
  constexpr int kColonna = 30;
  do {
    Ent_Scr(1, kColonna, 9, "Mhz ................ ", "DDDD,0 2032", p.Mhz);
    const bool mhz0 = uguale(p.Mhz, "0000"), mhz2032 = uguale(p.Mhz, "2032");
    Ent_Scr(2, kColonna, 10, "Khz ................ ",
            mhz0 ? "DDD,100 999" : mhz2032 ? "DDD,0 000" : "DDD,0 999", p.Khz);
    Ent_Scr(3, kColonna, 11, "Hz ................. ", mhz2032 ? "D,0 0" : "D,0 9", p.Hz);
    Ent_Scr(4, kColonna, 12, "Modo (WNLUAC) ...... ", "A1,WNLUAC", p.Modo);
    Ent_Scr(5, kColonna, 13, "Step (KHz/Hz) ...... ", "A1,KH", p.StepVal);
    for (;;) {
      const bool hertz = uguale(p.StepVal, "H");
      Ent_Scr(6, kColonna, 14, hertz ? "   (100,300,600,900) " : "     (1..999) ...... ",
              hertz ? "DDD,100 900" : "DDD,1 999", p.Step);
      Message("");
      const long v = std::atol(p.Step);
      if (!hertz || v == 0 || v == 100 || v == 300 || v == 600 || v == 900) break;
      Message("Lo STEP puo` essere  100,300,600 o 900 Hz");
      FieldLineNum = 6;
    }
    Ent_Scr(7, kColonna, 15, "Attenuatore (S/N) .. ", "A1,SN", p.Attenuatore);
  } while (Ent_Control(7, 0, 0, pagina));

  if (CurKey == kEsc) return 1;
  for (const char* campo : {p.Mhz, p.Khz, p.Hz, p.Modo, p.StepVal, p.Step, p.Attenuatore}) {
    if (!Is_Text(campo)) {
      Message("Dati NON validi, tutti i campi vanno compilati.   Enter per terminare.");
      errore(1);
      Get_One_Char();
      return 1;
    }
  }
  Attenuatore[0] = p.Attenuatore[0] == 'S' ? 'R' : 'T';
  Attenuatore[1] = 0;
  std::snprintf(freq, sizeof freq, "%c%s.%s.%s%s", Attenuatore[0], p.Mhz, p.Khz, p.Hz, p.Modo);
  Modo[0] = p.Modo[0];
  Modo[1] = 0;
  char cifre[16];
  std::snprintf(cifre, sizeof cifre, "%s%s%s", p.Mhz, p.Khz, p.Hz);
  freq_int = std::atol(cifre);
  step_int = std::atol(p.Step);
  step_int = p.StepVal[0] == 'K' ? step_int * 10 : step_int / 100;
  Step[0] = p.StepVal[0];
  Step[1] = 0;
  return 0;
}

int in_camp() {
  Draw_Frame(3, 8, 53, 6, 2, "NR", "Numero Campionamenti", Green);
  F_WriteXY(5, 10, Green, " Inserisci un numero di campionamenti ");
  F_WriteXY(5, 11, Green, " compreso tra 100 e 600 ");
  const int16_t x = WhereX(), y = WhereY();
  char valore[4];
  // An empty entry would give no samples at all: it is asked again.
  do {
    std::strcpy(valore, "100");
    Goto_XY(x, y);
    Input_Num(valore, "DDD", 100, 600);
  } while (CurKey == kEnter && !Is_Text(valore));
  if (CurKey != kEnter) return 1;
  num_camp = std::atol(valore);
  return 0;
}

void rig_freq() {
  std::snprintf(freq, sizeof freq, "%c%04ld.%03ld.%01ld%c", Attenuatore[0], freq_int / 10000,
                freq_int / 10 % 1000, freq_int % 10, Modo[0]);
}

int incfreq() {
  const long prima = freq_int;
  freq_int += step_int;
  if (freq_int > kFreqMax) {
    segnala(" La frequenza massima ammessa e di 2032 MHz ");
    freq_int = prima;
    return 1;
  }
  rig_freq();
  return 0;
}

int decfreq() {
  const long prima = freq_int;
  freq_int -= step_int;
  if (freq_int < kFreqMin) {
    segnala(" La frequenza minima ammessa e di 100 Hz ");
    freq_int = prima;
    return 1;
  }
  rig_freq();
  return 0;
}

void tx_freq() {
  scrivi_modo(kDtr);
  attendi(rs232.rit);
  for (int i = 0; i < kLungComando; ++i) {
    attendi(rs232.rit);
    scrivi_dati(static_cast<uint8_t>(freq[i]));
  }
  attendi(rs232.rit);
  scrivi_dati(kCr);
}

void rx_car() {
  scrivi_modo(kDtr);
  attendi(rs232.rit);
  scrivi_dati('Y');
  attendi(rs232.rit);
  scrivi_dati(kCr);
  attendi(rs232.rit);
  scrivi_modo(kRts);
  attendi(rs232.rit);
  ch_rs = platform::inp(static_cast<uint16_t>(rs232.ind_dati));
}

int set_grafica() {
  motivo_grafica = gr().open();
  if (!motivo_grafica.empty()) return -1;
  cls();  // the text cells shown on the graphics screen start blank
  return 1;
}

void anl_schermo(int maxx, int maxy, int scala_smitter) {
  gr().set_color(2);
  gr().set_line_style(platform::LineStyle::Center);
  for (int n = 0; n <= maxy; n += 2 * scala_smitter) gr().line(1, n + 1, maxx + 2, n + 1);
  gr().set_line_style(platform::LineStyle::Dotted);
  for (int n = 0; n <= maxx + 1; n += 50) gr().line(n + 1, 1, n + 1, maxy + 1);
  gr().set_color(10);
  gr().set_line_style(platform::LineStyle::Solid);
  const int destra = maxx + 3, fondo = maxy + 2;
  gr().line(0, 0, 0, fondo);
  gr().line(destra, 0, destra, fondo);
  gr().line(0, fondo, destra, fondo);
  gr().line(0, 0, destra, 0);
  for (const Etichetta& e : kScalaLivelli) gr().text(static_cast<int>(num_camp) + 8, e.y, e.testo);
  gr().set_color(3);
}

void anl_disegna(int x, unsigned char ch) {
  if (!livello(ch)) return;
  const int liv = ch - 'A' + 1;
  gr().line(x + 1, kMaxY, x + 1, kMaxY + 1 - kScala * liv);
}

int anl_passata(int& x, int lop, int rit_, int tasto, bool& fine) {
  for (;;) {
    tx_freq();
    scrivi(1, 24, "Freq.= %s  Loop n. %d", freq, lop);
    for (int i = 1; i < rit_; ++i) rx_car();
    for (long rip = 0; !livello(ch_rs); ++rip) {
      rx_car();
      if (ch_rs == '%') break;
      if (rip > lop_err) {
        problemi_comunicazione();
        break;
      }
    }
    gr().set_color(3);
    anl_disegna(x, ch_rs);
    ++x;
    gr().set_color(0);
    anl_disegna(x, 'O');
    gr().set_color(3);
    freq_mem[x] = freq_int;
    livello_mem[x] = livello(ch_rs) ? ch_rs - 'A' + 1 : 0;

    if (incfreq() == 1) {
      fine = true;
      return tasto;
    }
    if (freq_int > freq_int2) {
      decfreq();
      fine = true;
      return tasto;
    }
    tasto = anl_tasto();
    if (tasto == kEsc) {
      fine = false;
      return tasto;
    }
  }
}

std::string anl_salva(int colonne) {
  std::string problema;
  if (std::string e = platform::write_png(kPng, gr().framebuffer()); !e.empty())
    problema = std::string(kPng) + " non scritto: " + e;
  std::string righe;
  char riga[32];
  for (int x = 1; x <= colonne && x < kColonne; ++x) {
    std::snprintf(riga, sizeof riga, "%ld.%04ld,%d\r\n", freq_mem[x] / 10000, freq_mem[x] % 10000,
                  livello_mem[x]);
    righe += riga;
  }
  if (int e = platform::write_file_atomic(kCsv, righe); e != 0) {
    if (!problema.empty()) problema += "; ";
    problema += std::string(kCsv) + " non scritto: " + platform::errno_text(e);
  }
  return problema;
}

void anl_scansione() {
  cls();
  if (in_freq("ANALIZZATORE di SPETTRO", "Frequenza di inizio") == 1) return;
  if (in_camp() == 1) return;
  risol = Step[0] == 'K' ? 1 : 2;
  freq_int2 = freq_int + num_camp * step_int;
  const long inizio = freq_int;

  if (set_grafica() != 1) {
    grafica_mancante();
    return;
  }
  anl_schermo(static_cast<int>(num_camp), kMaxY, kScala);
  scrivi(1, 1, "%s", freq);
  scrivi(60, 24, "%ld Campionamenti", num_camp);
  scrivi(30, 25, "%s", kPausaEsc);
  int x = 0, lop = 1;
  const int rit_ = std::max<int>(rs232.rit, 2);
  attendi(rit_);

  int tasto = 0;
  for (;;) {
    bool fine;
    tasto = anl_passata(x, lop, rit_, tasto, fine);
    if (!fine) break;
    scrivi(static_cast<int>(num_camp / 10 + 5), 1, "%s", freq);
    ++lop;
    scrivi(30, 25, "%s", kMenuFine);
    anl_schermo(static_cast<int>(num_camp), kMaxY, kScala);
    beep();
    if (std::string e = anl_salva(x); !e.empty()) scrivi(1, 22, "%.79s", e.c_str());
    for (;;) {
      if (tasto == kEnter) {
        scrivi(30, 25, "%-34s", kPausaEsc);
        freq_int = inizio;
        rig_freq();
        x = 0;
        break;
      }
      if (tasto == kEsc) {
        modo_testo();
        return;
      }
      if (tasto == 'C') {
        anl_cursore();
        scrivi(30, 25, "%s", kMenuFine);
      }
      tasto = carattere(platform::read_key());
    }
    tasto = anl_tasto();
    if (tasto == kEsc) break;
  }
  modo_testo();
}

void anl_elabfreq(int x) {
  const long f = x >= 0 && x < kColonne ? freq_mem[x] : 0;
  std::snprintf(freq, sizeof freq, "%c%04ld.%03ld.%01ld%c", Attenuatore[0], f / 10000, f / 10 % 1000,
                f % 10, Modo[0]);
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
  gr().set_color(0);
  for (int y : {291, 295, 300})
    for (int k = 0; k <= 10; ++k) gr().text(x_ol - 3 + k, y, "X");
}

}  // namespace

void anl_cursore() {
  gr().set_color(10);
  scrivi(1, 24, "%56s", "");
  scrivi(30, 25, "%34s", "");
  scrivi(1, 25, " Comandi disponibili  ESC ACLUWN + - D I S ");
  int i = 1;
  scrivi(30, 23, "Inc/Dec = %d", i);

  // One buffer serves both halves, so crossing column 300 never runs out of memory.
  const Meta m1 = meta(1), m2 = meta(2);
  const size_t misura = std::max(platform::Graphics::image_size(m1.x1, 0, m1.x2, kMetaFondo),
                                 platform::Graphics::image_size(m2.x1, 0, m2.x2, kMetaFondo));
  std::unique_ptr<uint8_t[]> immagine(new (std::nothrow) uint8_t[misura]);
  if (!immagine) {
    scrivi(1, 25, " Memoria insufficente.  ENTER per terminare.");
    beep();
    platform::read_key();
    scrivi(1, 25, "%44s", "");
    return;
  }

  int x = 50, x_ol = 50;
  long marcatore = freq_mem[50];
  int area = 1;
  gr().get_image(m1.x1, 0, m1.x2, kMetaFondo, immagine.get());
  const long ultima = num_camp + 1;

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
      gr().set_color(0);
      gr().line(x_ol, 291, x_ol, 302);
      gr().set_color(10);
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
      gr().set_color(10);
      gr().line(x_ol, 290, x_ol, 302);
    }
    const long delta_f = freq_mem[x] - marcatore;
    scrivi(1, 24, " Delta =                ");
    if (risol == 1) scrivi(1, 24, " Delta = %ld KHz", delta_f / 10);
    else scrivi(1, 24, " Delta = %ld00 Hz ", delta_f);
    // A column the sweep never reached (it stopped at 2032 MHz) has no frequency to send.
    const bool tunable = freq_mem[x] >= kFreqMin;
    if ((tasto == 's' || tasto == 'S') && tunable) tx_freq();
    if (tasto != 0 && std::strchr("ALUWNC", tasto)) {
      Modo[0] = static_cast<char>(tasto);
      anl_elabfreq(x);
      if (tunable) tx_freq();
      scrivi(60, 24, "FREQ: %s", freq);
    }
    tasto = carattere(platform::read_key());
    if (tasto == kEsc) break;
  }
  togli_marcatore(x_ol);
  gr().put_image(meta(area).x1, 0, immagine.get());
  scrivi(1, 25, "%36s", "");
  gr().set_color(3);
}

void anl_main() {
  cls();
  anl_scansione();
  modo_testo();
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
  if (std::strcmp(argv[1], "0") == 0) rs232 = ReceiverLink{0, 0x3F8, 0x3FC, rs232.rit, rs232.data};
  else rs232 = ReceiverLink{1, 0x2F8, 0x2FC, rs232.rit, rs232.data};
  rs232.rit = numero(argv[2]);

  if (std::string e = platform::bios_serial_init(rs232.porta, static_cast<uint8_t>(rs232.data & 0xFF));
      !e.empty())
    avviso_porta(e);
  anl_main();
  return 0;
}
