// The link of qvnmain and qvnrigd, `rs232`, and its exchanges under the programs' own names.
#pragma once
#include "common/receiver_link.h"

extern ReceiverLink rs232;

// Back to the initial values.
void link_reset();
// rs232.open().
std::string apri_porta();
// rs232's raise_dtr, tune and level.
void tx();
void tx_freq(const char* FREQ);
int16_t rx_car();
// rs232's channels_per_capture and measure_band.
int canali_per_cattura(int32_t passo, char modo);
bool rx_banda(const platform::BandRun& giro, std::span<int16_t> livelli,
              const platform::BandMeter::Stop& basta);
// rs232.sorveglia().
void sorveglia_linea(ReceiverLink::Avviso avviso);
