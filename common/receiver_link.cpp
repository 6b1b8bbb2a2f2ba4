#include "common/receiver_link.h"

#include "platform/clock.h"
#include "platform/serial.h"

ReceiverLink rs232;

namespace {

constexpr uint8_t kDtr = 0x01, kRts = 0x02;
constexpr uint8_t kCr = 0x0D, kRichiestaLivello = 'Y';
constexpr int kLungComando = 12;

void attendi() { platform::pause_ms(rs232.rit); }
void scrivi_dati(uint8_t b) { platform::outp(static_cast<uint16_t>(rs232.ind_dati), b); }
void scrivi_modo(uint8_t v) { platform::outp(static_cast<uint16_t>(rs232.ind_modo), v); }

std::function<void(const std::string&)> g_avviso;
void controlla_linea() {
  if (g_avviso) g_avviso(platform::serial_line_error(rs232.porta));
}

}  // namespace

void link_reset() { rs232 = ReceiverLink{}; }

std::string apri_porta() {
  return platform::bios_serial_init(rs232.porta, static_cast<uint8_t>(rs232.data & 0xFF));
}

void tx() {
  scrivi_modo(kDtr);
  platform::pause_ms(1);
}

void tx_freq(const char* FREQ) {
  scrivi_modo(kDtr);
  attendi();
  for (int i = 0; i < kLungComando; ++i) {
    attendi();
    scrivi_dati(static_cast<uint8_t>(FREQ[i]));
  }
  attendi();
  scrivi_dati(kCr);
  controlla_linea();
}

int16_t rx_car() {
  scrivi_modo(kDtr);
  attendi();
  scrivi_dati(kRichiestaLivello);
  attendi();
  scrivi_dati(kCr);
  attendi();
  scrivi_modo(kRts);
  attendi();
  const int16_t ch = platform::inp(static_cast<uint16_t>(rs232.ind_dati));
  controlla_linea();
  return ch;
}

void sorveglia_linea(std::function<void(const std::string&)> avviso) { g_avviso = std::move(avviso); }
