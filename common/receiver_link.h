// The serial link to the receiver without screens: the settings and the two exchanges.
// Every step of an exchange waits `rit` ms first. Modem control: 0x01 DTR to send, 0x02 RTS
// to read.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/serial/band_meter.h"

struct ReceiverLink {
  int16_t porta = 0;          // 0 = COM_1, 1 = COM_2
  int16_t ind_dati = 0x3F8;   // UART data register
  int16_t ind_modo = 0x3FC;   // UART modem-control register
  int16_t rit = 7;            // pacing delay, ms
  uint16_t data = 0xC7;       // BIOS line parameters: 4800 bit/s, no parity, 2 stop, 8 data
};

extern ReceiverLink rs232;

// Back to the initial values.
void link_reset();
// BIOS initialisation of rs232.porta; the device's error text, or "" when it opened.
std::string apri_porta();

// DTR up, then a 1 ms wait.
void tx();
// The 12-character command string (characters past the 12th are not sent), then CR.
void tx_freq(const char* FREQ);
// One level request ("Y" CR): the reply, 'A'..'P', '%', another byte, or platform::kNoReply
// when none came for this request (always while the line is broken).
int16_t rx_car();

// A port that measures many channels at once (platform/serial/band_meter.h): the channels of
// this step and mode one capture holds, or 0 when the port has no such measurement.
int canali_per_cattura(int32_t passo, char modo);
// The levels of `giro` from one measurement of the port, its line then watched as after an
// exchange; false as BandMeter::measure says (stopped, or the line broke), and without a meter.
bool rx_banda(const platform::BandRun& giro, std::span<int16_t> livelli,
              const platform::BandMeter::Stop& basta);

// Called after every exchange with the port's line text (why the line is broken, or why the
// device refused the channel; "" while the line works), so a program can say it on its
// screen, and when it is over.
void sorveglia_linea(std::function<void(const std::string& errore)> avviso);
