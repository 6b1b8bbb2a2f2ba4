#include "common/receiver_link.h"

#include "platform/clock/clock.h"
#include "platform/serial/serial.h"

ReceiverLink rs232;

namespace {

constexpr uint8_t kDtr = 0x01, kRts = 0x02;
constexpr uint8_t kCr = 0x0D, kRichiestaLivello = 'Y';
constexpr int kLungComando = 12;

void attendi() { platform::pause_ms(rs232.rit); }
void scrivi_dati(uint8_t b) { platform::outp(static_cast<uint16_t>(rs232.ind_dati), b); }
void scrivi_modo(uint8_t v) { platform::outp(static_cast<uint16_t>(rs232.ind_modo), v); }

std::function<void(const std::string&)> g_avviso;
// The last command string sent, and whether the line was broken since: a receiver reached
// again may have lost it (or be a new one at its power-on tuning), so it is sent again before
// a level is believed.
std::string g_comando;
bool g_perso = false;

// After every exchange: the line's state noted and told.
void controlla_linea() {
  if (platform::serial_line_broken(rs232.porta)) g_perso = true;
  if (g_avviso) g_avviso(platform::serial_line_error(rs232.porta));
}

void invia_comando(const std::string& comando) {
  scrivi_modo(kDtr);
  attendi();
  for (char c : comando) {
    attendi();
    scrivi_dati(static_cast<uint8_t>(c));
  }
  attendi();
  scrivi_dati(kCr);
}

}  // namespace

void link_reset() {
  rs232 = ReceiverLink{};
  g_comando.clear();
  g_perso = false;
}

std::string apri_porta() {
  g_perso = true;  // a port opened afresh: the receiver's tuning is not known
  return platform::bios_serial_init(rs232.porta, static_cast<uint8_t>(rs232.data & 0xFF));
}

void tx() {
  scrivi_modo(kDtr);
  platform::pause_ms(1);
}

void tx_freq(const char* FREQ) {
  g_comando.assign(FREQ, kLungComando);
  invia_comando(g_comando);
  controlla_linea();
}

int16_t rx_car() {
  if (g_perso && !platform::serial_line_broken(rs232.porta)) {
    g_perso = false;
    if (!g_comando.empty()) {
      // A CR first ends whatever part of a message the receiver was left with.
      attendi();
      scrivi_dati(kCr);
      invia_comando(g_comando);
    }
  }
  scrivi_modo(kDtr);
  attendi();
  scrivi_dati(kRichiestaLivello);
  attendi();
  scrivi_dati(kCr);
  attendi();
  scrivi_modo(kRts);
  attendi();
  int16_t ch = platform::inp(static_cast<uint16_t>(rs232.ind_dati));
  controlla_linea();
  // The reply of a line broken during the exchange, or of one just back, answers nothing.
  if (g_perso) ch = platform::kNoReply;
  return ch;
}

int canali_per_cattura(int32_t passo, char modo) {
  platform::BandMeter* m = platform::serial_band_meter(rs232.porta);
  return m ? m->channels_per_capture(passo, modo) : 0;
}

bool rx_banda(const platform::BandRun& giro, std::span<int16_t> livelli,
              const platform::BandMeter::Stop& basta) {
  platform::BandMeter* m = platform::serial_band_meter(rs232.porta);
  if (!m) return false;
  const bool fatto = m->measure(giro, livelli, basta);
  controlla_linea();
  return fatto;
}

void sorveglia_linea(std::function<void(const std::string&)> avviso) { g_avviso = std::move(avviso); }
