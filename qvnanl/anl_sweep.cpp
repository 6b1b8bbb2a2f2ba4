// The sweep and its plot. The plot is 288 pixels high, 18 per level, one column per step,
// column 0 the frame; after each sweep the end menu repeats it, shows the cursor or ends. Over
// a port that measures many channels at once, a sweep's levels come from one measurement.
#include <algorithm>
#include <string>
#include <vector>

#include "common/colori.h"
#include "common/command_string.h"
#include "common/grafica.h"
#include "platform/clock/clock.h"
#include "platform/terminal/keyboard.h"
#include "qvnanl/anl.h"
#include "qvnanl/anl_shared.h"
#include "screenlib/frames.h"
#include "screenlib/video.h"

namespace qvnanl {

namespace {

// How long the communication report stays up before it is blanked: its bell returns at once
// here, and the report would never be seen.
constexpr int kAvvisoComunicazioneMs = 250;
// The longest wait for a level at one step: half as long again as lop_err + 2 requests took
// when nothing waited for a reply (the keyboard watch adds a little). Now each one waits for
// it, and a silent receiver would hold every step for lop_err reply windows (25 s at delay 1).
uint64_t attesa_livello_ms() {
  return static_cast<uint64_t>(lop_err + 2) * 6 * static_cast<uint64_t>(std::max<int>(rs232.rit, 1));
}

std::string linea_rotta;  // the port's text (broken line or notice) while row 25 says it

// Row 25 says the port's text (a broken line, a radio refusing the channel) while it lasts,
// and gives the sweep's text back once it is gone; true only while the line is broken.
bool linea_interrotta() {
  std::string e = rs232.state().text;
  if (e != linea_rotta) {
    if (!e.empty()) {
      messaggio(1, 25, "%.80s", e.c_str());
      gr().show();
    } else {
      messaggio(30, 25, "%s", kPausaEsc);
    }
    linea_rotta = std::move(e);
  }
  return !linea_rotta.empty() && rs232.state().kind == LineState::Kind::broken;
}

struct Etichetta {
  const char* testo;
  int y;
};
constexpr Etichetta kScalaLivelli[] = {
    {"9+", 20}, {"8", 58}, {"7", 90}, {"6", 130}, {"5", 160}, {"3", 200}, {"1", 250},
};

// The key check between steps: the key the keyboard watch kept or finds now, if any; "P"
// pauses until the next key, which becomes the key.
int anl_tasto() {
  int tasto = tasto_preso(true);
  if (tasto == 'P') {
    messaggio(20, 25, "PAUSA .... ENTER per proseguire ESC per terminare.");
    beep();
    tasto = carattere(platform::read_key());
    messaggio(30, 25, "%s", kPausaEsc);
  }
  return tasto;
}

void problemi_comunicazione() {
  messaggio(1, 25, "Problemi di comunicazione tra PC e QUORVAN");
  beep();
  gr().show();
  // ESC cuts the wait short.
  const uint64_t fine = platform::now_ms() + kAvvisoComunicazioneMs;
  for (uint64_t ora = platform::now_ms(); ora < fine && !esc_preso(); ora = platform::now_ms())
    attendi(static_cast<int>(std::min<uint64_t>(fine - ora, 10)));
  messaggio(30, 25, "%s", kPausaEsc);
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

constexpr int kEsitoNonEseguito = 1;  // exit status: a refused form, no graphics screen

// Whether the port measures many channels at once.
bool misura_di_banda() { return rs232.channels_per_capture(static_cast<int32_t>(step_int), Modo[0]) > 0; }

// The levels of the sweep's columns from freq_int to its end (or the receiver's top) from one
// measurement of the port, which ESC ends; row 24 then says how long it took. Empty after ESC.
std::vector<int16_t> misura_banda() {
  const long fino = std::min<long>(freq_int2, cmdstring::kMaxCount);
  const long n = step_int > 0 && fino > freq_int ? (fino - freq_int) / step_int + 1 : 1;
  std::vector<int16_t> livelli(static_cast<size_t>(n));
  const platform::BandRun giro{static_cast<int32_t>(freq_int), static_cast<int32_t>(std::max(step_int, 1L)),
                               static_cast<int>(n), Modo[0], Attenuatore[0] == cmdstring::kAttenuatorIn};
  const uint64_t inizio = platform::now_ms();
  rs232.measure_band(giro, livelli, [] {
    attendi(0);
    return esc_preso();
  });
  linea_interrotta();
  if (esc_preso()) return {};
  scrivi(38, 24, "Passata in %lu ms", static_cast<unsigned long>(platform::now_ms() - inizio));
  return livelli;
}

}  // namespace

int set_grafica() {
  motivo_grafica = gr().open();
  if (!motivo_grafica.empty()) return -1;
  cls();  // the text cells shown on the graphics screen start blank
  return 1;
}

void anl_schermo(int maxx, int maxy, int scala_smitter) {
  gr().set_color(kVerde);
  gr().set_line_style(platform::LineStyle::Center);
  for (int n = 0; n <= maxy; n += 2 * scala_smitter) gr().line(1, n + 1, maxx + 2, n + 1);
  gr().set_line_style(platform::LineStyle::Dotted);
  for (int n = 0; n <= maxx + 1; n += 50) gr().line(n + 1, 1, n + 1, maxy + 1);
  gr().set_color(kVerdeChiaro);
  gr().set_line_style(platform::LineStyle::Solid);
  const int destra = maxx + 3, fondo = maxy + 2;
  gr().line(0, 0, 0, fondo);
  gr().line(destra, 0, destra, fondo);
  gr().line(0, fondo, destra, fondo);
  gr().line(0, 0, destra, 0);
  for (const Etichetta& e : kScalaLivelli) gr().text(static_cast<int>(num_camp) + 8, e.y, e.testo);
  gr().set_color(kCiano);
}

void anl_disegna(int x, int16_t ch) {
  if (!livello(ch)) return;
  const int liv = ch - 'A' + 1;
  gr().line(x + 1, kMaxY, x + 1, kMaxY + 1 - kScala * liv);
}

int anl_passata(int& x, int lop, int rit_, int tasto, bool& fine) {
  struct Sorveglianza {
    Sorveglianza() { sorveglia_tastiera(true); }
    ~Sorveglianza() { sorveglia_tastiera(false); }
  } sorveglianza;
  const bool banda = misura_di_banda();
  const std::vector<int16_t> misurati = banda ? misura_banda() : std::vector<int16_t>{};
  size_t colonna = 0;
  for (;;) {
    if (banda) {
      ch_rs = colonna < misurati.size() ? misurati[colonna++] : platform::kNoReply;
      // Drawn at once, the columns would only flash by: the last one's is said.
      if (colonna >= misurati.size()) scrivi(1, 24, "Freq.= %s  Loop n. %d", freq, lop);
    } else {
      tx_freq();
      scrivi(1, 24, "Freq.= %s  Loop n. %d", freq, lop);
      for (int i = 1; i < rit_ && !esc_preso(); ++i) rx_car();
      const uint64_t limite = platform::now_ms() + attesa_livello_ms();
      for (long rip = 0; !livello(ch_rs) && !esc_preso(); ++rip) {
        // Nothing comes from a broken line: the step is given up at once, without a level.
        if (linea_interrotta()) break;
        rx_car();
        if (ch_rs == '%' || esc_preso()) break;
        if (rip > lop_err || platform::now_ms() >= limite) {
          problemi_comunicazione();
          break;
        }
      }
      if (!linea_rotta.empty()) linea_interrotta();
    }
    if (esc_preso()) {
      fine = false;
      return tasto_preso(false);
    }
    gr().set_color(kCiano);
    anl_disegna(x, ch_rs);
    ++x;
    gr().set_color(kNero);
    anl_disegna(x, 'O');
    gr().set_color(kCiano);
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

int anl_scansione() {
  cls();
  if (int r = in_freq("ANALIZZATORE di SPETTRO", "Frequenza di inizio"); r != 0)
    return r == 2 ? kEsitoNonEseguito : 0;
  if (in_camp() == 1) return 0;
  risol = Step[0] == 'K' ? 1 : 2;
  freq_int2 = freq_int + num_camp * step_int;
  const long inizio = freq_int;

  if (set_grafica() != 1) {
    grafica_mancante();
    return kEsitoNonEseguito;
  }
  anl_schermo(static_cast<int>(num_camp), kMaxY, kScala);
  scrivi(1, 1, "%s", freq);
  scrivi(60, 24, "%ld Campionamenti", num_camp);
  messaggio(30, 25, "%s", kPausaEsc);
  linea_rotta.clear();
  int x = 0, lop = 1;
  const int rit_ = std::max<int>(rs232.rit, 2);
  if (!misura_di_banda()) attendi(rit_);

  int tasto = 0;
  for (;;) {
    bool fine;
    tasto = anl_passata(x, lop, rit_, tasto, fine);
    if (!fine) break;
    scrivi(static_cast<int>(num_camp / 10 + 5), 1, "%s", freq);
    ++lop;
    messaggio(30, 25, "%s", kMenuFine);
    anl_schermo(static_cast<int>(num_camp), kMaxY, kScala);
    beep();
    if (std::string e = anl_salva(x); !e.empty()) messaggio(1, 22, "%.79s", e.c_str());
    for (;;) {
      if (tasto == kEnter) {
        // The cursor's texts on rows 23-24 were about the sweep before.
        messaggio(1, 23, "%s", "");
        messaggio(60, 24, "%ld Campionamenti", num_camp);
        messaggio(30, 25, "%s", kPausaEsc);
        linea_rotta.clear();  // said again if it still is
        freq_int = inizio;
        rig_freq();
        x = 0;
        break;
      }
      if (tasto == kEsc) {
        modo_testo();
        return 0;
      }
      if (tasto == 'C') {
        anl_cursore(x);
        messaggio(30, 25, "%s", kMenuFine);
      }
      // A key typed during the sweep's last step was kept by its watch.
      tasto = tasto_preso(false);
      if (tasto == 0) tasto = carattere(platform::read_key());
    }
    tasto = anl_tasto();
    if (tasto == kEsc) break;
  }
  modo_testo();
  return 0;
}

}  // namespace qvnanl
