// The port settings on the screen: start, change and the pacing-delay form.
#include "qvnmain/link.h"

#include <array>
#include <cstdio>
#include <string>

#include "common/colori.h"
#include "common/grafica.h"
#include "platform/clock/clock.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "qvnmain/in_dati.h"

namespace {

// How long a port error stays on the message line when no key is pressed.
constexpr uint64_t kAttesaErroreMs = 2000;

struct Porta {
  int scelta;
  int16_t porta, ind_dati, ind_modo;
};
constexpr Porta kPorte[] = {
    {7, 0, 0x3F8, 0x3FC},
    {8, 1, 0x2F8, 0x2FC},
};

// The message stays until a key or a short while, so start-up goes on by itself on an
// unattended machine. The key is left for the menu: the operator meant it for the next screen.
void mostra_errore_porta(const std::string& errore) {
  vis_25(errore.substr(0, 78).c_str(), kGiallo, kRosso);
  bell();
  const uint64_t fine = platform::now_ms() + kAttesaErroreMs;
  while (platform::now_ms() < fine && !platform::key_waiting()) {
  }
  canc_25();
}

// Row 25 as it was before the broken-line text covered it.
struct Copertura {
  bool attiva = false;
  std::string errore;   // the text said
  std::string mostrata;  // row 25 as it showed it
  std::array<platform::Cell, 80> riga{};
};
Copertura g_copertura;

std::string riga_25() { return platform::screen().text(1, 25, 80); }

// The broken-line text stays on row 25 while the line is broken, over whatever the function
// had there, which comes back with the line; a bell when it is first said.
void avviso_linea(const LineState& stato) {
  const std::string& errore = stato.text;
  Copertura& c = g_copertura;
  const bool visibile = c.attiva && riga_25() == c.mostrata;
  if (!errore.empty()) {
    if (visibile && c.errore == errore) return;
    if (!visibile)
      for (int x = 1; x <= 80; ++x) c.riga[x - 1] = platform::screen().at(x, 25);
    if (!c.attiva || c.errore != errore) bell();
    vis_25(errore.substr(0, 78).c_str(), kGiallo, kRosso);
    c = {true, errore, riga_25(), c.riga};
    return;
  }
  if (visibile) {
    for (int x = 1; x <= 80; ++x) platform::screen().at(x, 25) = c.riga[x - 1];
    platform::screen().touch();
  }
  c.attiva = false;
}

}  // namespace

void init_porta() {
  g_copertura = Copertura{};
  sorveglia_linea(avviso_linea);
  rs232.set_interrotto([] { return platform::key_waiting(); });
  std::string errore = apri_porta();
  if (!errore.empty()) mostra_errore_porta(errore);
}

void cambia_porta(int scelta) {
  for (const Porta& p : kPorte) {
    if (p.scelta != scelta) continue;
    rs232.porta = p.porta;
    rs232.ind_dati = p.ind_dati;
    rs232.ind_modo = p.ind_modo;
    init_porta();
  }
}

int rs232_ritardo() {
  for (;;) {
    int valore = 0;
    box_colore(48, 17, 77, 21, kGiallo, kVerde);
    char titolo[40];
    std::snprintf(titolo, sizeof titolo, "Ritardo attuale %d mS ", rs232.rit);
    gotoxy(55, 17);
    puts_attr(titolo, kGrigio, kVerde);
    for (int y = 18; y <= 20; ++y) {
      gotoxy(49, y);
      puts_attr(std::string(28, ' ').c_str(), kVerde, kVerde);
    }

    for (int entrate = 0; valore < 1 || valore > 100; ++entrate) {
      vis_25("Inserisci il ritardo TX_RX dati su RS_232 (1..100mS) ", kGiallo, kVerde);
      gotoxy(50, 19);
      puts_attr(" Ritardo ....... ", kGiallo, kVerde);
      valore = in_num_int(3, 1, 600, kGiallo, kVerde);
      if (entrate > 0) bell();
    }

    gotoxy(67, 19);
    puts_attr("  ", kVerde, kVerde);
    gotoxy(67, 19);
    puts_attr(std::to_string(valore).c_str(), kGiallo, kVerde);
    rs232.rit = static_cast<int16_t>(valore);

    canc_25();
    gotoxy(49, 21);
    puts_attr(" Dati corretti (S)/N ", kRosso, kGrigio);
    vis_25(" ENTER e` equivalente a S (Si);  N (No).", kGiallo, kVerde);
    char risposta[81] = {};
    in_str(risposta, 1, kRosso, kVerde);

    if (risposta[0] == '\0' || std::string(risposta) == "S") {
      canc_25();
      gotoxy(70, 21);
      plain_puts(" Si ");
      for (int y = 17; y <= 21; ++y) {
        gotoxy(48, y);
        plain_puts(std::string(30, ' ').c_str());
      }
      return valore;
    }
    gotoxy(70, 21);
    plain_puts("  ");
    gotoxy(70, 21);
    plain_puts(risposta);
    canc_25();
  }
}
