// What the analyzer's modules share: the graphics screen, the text cells shown on it, the
// messages and the key codes. Text positions are 1-based (column, row).
#pragma once
#include <cstdint>

#include "platform/graphics/graphics.h"

namespace qvnanl {

constexpr int kMaxY = 288, kScala = 18;
constexpr int kEsc = 27, kEnter = 13, kBackspace = 8;
constexpr const char* kPausaEsc = "P pausa. ESC esci.";
constexpr const char* kMenuFine = "ESC esci. C cursore. ENTER ripeti.";

inline platform::Graphics& gr() { return platform::graphics(); }

inline int carattere(uint16_t tasto) { return tasto & 0xFF; }
// A reply byte "A" to "P"; platform::kNoReply and every other byte are no level.
inline bool livello(int16_t c) { return c >= 'A' && c <= 'P'; }

// Text cells (x, y) to (x + n - 1, y) of the text screen, shown on the graphics screen.
void mostra_celle(int x, int y, int n);
// A message on row 25 and the error signal; on the graphics screen too while it is shown,
// where the ERRORE rows go again once the beeps are over and the message stays.
void segnala(const char* messaggio);
// Every pause of an exchange lets the window catch up first, inside the same `ms`, so that
// showing the plot does not slow the sweep; while a sweep watches the keyboard, the pause
// also looks at it when a look is due.
void attendi(int ms);
// The same until a time of the platform clock (us): the link's waits.
void attendi_fino(uint64_t fino_us);
// The sweep's watch of the keyboard: while on, the exchanges' pauses look at it (at most
// every few tens of ms) and keep the first key typed, so that ESC is seen within one
// exchange whatever the line does. A kept key stays for whoever reads next.
void sorveglia_tastiera(bool si);
// The key kept (0 for none), taken away; `guarda` looks first if a look is due.
int tasto_preso(bool guarda);
bool esc_preso();
// Whether the link must give way to a key: ESC kept by the sweep's watch, or any key waiting
// outside a sweep.
bool tasto_in_attesa();
// Back to the text screen from the graphics one. Switching the video mode blanked the text
// written while the plot was shown, so it is blanked here too: it belonged to the plot.
void modo_testo();

}  // namespace qvnanl
