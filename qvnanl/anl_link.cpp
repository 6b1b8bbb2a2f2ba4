// The analyzer's receiver commands and frequency stepping: the exchanges are rs232's, whose
// waits let the plot's window catch up and watch the keyboard. Frequencies are counts of
// 100 Hz within cmdstring's range.
#include <algorithm>
#include <cstdio>

#include "common/command_string.h"
#include "platform/clock/clock.h"
#include "platform/terminal/keyboard.h"
#include "qvnanl/anl.h"
#include "qvnanl/anl_shared.h"

namespace qvnanl {

namespace {

// Looks at the keyboard at most this often, and looks that take long (a keyboard that sleeps
// when nothing was typed) put the next one kCostoOcchiata times their cost away: looking then
// takes at most a twentieth of the sweep's time. The cost is the cheaper of the last two
// looks, so one look held up once (a loaded machine, the window's events) leaves ESC live.
constexpr uint64_t kOcchiataMs = 20;
constexpr uint64_t kCostoOcchiata = 20;

bool sorveglia = false;
int preso = 0;
uint64_t prossima_occhiata = 0;
uint64_t costo_prima = 0;  // ms the look before took

void occhiata() {
  const uint64_t ora = platform::now_ms();
  if (preso != 0 || ora < prossima_occhiata) return;
  if (platform::key_waiting()) preso = carattere(platform::read_key());
  const uint64_t dopo = platform::now_ms();
  const uint64_t costo = std::min(dopo - ora, costo_prima);
  costo_prima = dopo - ora;
  prossima_occhiata = dopo + std::max(kOcchiataMs, kCostoOcchiata * costo);
}

}  // namespace

void sorveglia_tastiera(bool si) {
  sorveglia = si;
  prossima_occhiata = 0;
  costo_prima = 0;
}

int tasto_preso(bool guarda) {
  if (guarda) occhiata();
  const int t = preso;
  preso = 0;
  return t;
}

bool esc_preso() { return preso == kEsc; }

bool tasto_in_attesa() {
  if (!sorveglia) return platform::key_waiting();
  occhiata();
  return esc_preso();
}

void attendi_fino(uint64_t fino_us) {
  gr().idle();
  if (sorveglia) occhiata();
  platform::pause_until_us(fino_us);
}

void attendi(int ms) {
  attendi_fino(platform::clock().now_us() + static_cast<uint64_t>(std::max(ms, 0)) * 1000);
}

void rig_freq() {
  std::snprintf(freq, sizeof freq, "%s",
                cmdstring::format(Attenuatore[0], static_cast<int32_t>(freq_int), Modo[0]).c_str());
}

int incfreq() {
  const long prima = freq_int;
  freq_int += step_int;
  if (freq_int > cmdstring::kMaxCount) {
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
  if (freq_int < cmdstring::kMinCount) {
    segnala(" La frequenza minima ammessa e di 100 Hz ");
    freq_int = prima;
    return 1;
  }
  rig_freq();
  return 0;
}

void tx_freq() { rs232.tune(freq); }

void rx_car() { ch_rs = rs232.level(); }

}  // namespace qvnanl
