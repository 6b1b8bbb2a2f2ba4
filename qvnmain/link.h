// The serial link to the receiver: settings, the two exchanges and the pacing-delay form.
// Every step of an exchange waits `rit` ms first; the data register is read without a status
// test, so a reply can be the previous byte again and callers poll.
#pragma once
#include <cstdint>

struct ReceiverLink {
  int16_t porta = 0;          // 0 = COM_1, 1 = COM_2
  int16_t ind_dati = 0x3F8;   // UART data register
  int16_t ind_modo = 0x3FC;   // UART modem-control register
  int16_t rit = 7;            // pacing delay, ms
  uint16_t data = 0xC7;       // BIOS line parameters: 4800 bit/s, no parity, 2 stop, 8 data
};

extern ReceiverLink rs232;

// Back to the initial values (every start of qvnmain).
void link_reset();
// BIOS initialisation of the port in use; a device that cannot be opened is reported on the
// message line.
void init_porta();
// The port change: 7 selects COM_1, 8 selects COM_2, and the port is initialised again.
void cambia_porta(int scelta);

void tx();
void tx_freq(const char* FREQ);
int16_t rx_car();
int rs232_ritardo();
