/*
 * Passes each call to one global link, so tuning, level requests and band measurements share its
 * line state.
 */
#include "common/rs232.h"

ReceiverLink rs232;

// The fresh link has no callbacks: sorveglia_linea must be called again afterwards.
void link_reset() { rs232 = ReceiverLink{}; }

std::string apri_porta() { return rs232.open(); }

void tx() { rs232.raise_dtr(); }

void tx_freq(const char* FREQ) { rs232.tune(FREQ); }

int16_t rx_car() { return rs232.level(); }

int canali_per_cattura(int32_t passo, char modo) { return rs232.channels_per_capture(passo, modo); }

bool rx_banda(const platform::BandRun& giro, std::span<int16_t> livelli,
              const platform::BandMeter::Stop& basta) {
  return rs232.measure_band(giro, livelli, basta);
}

void sorveglia_linea(ReceiverLink::Avviso avviso) { rs232.sorveglia(std::move(avviso)); }
