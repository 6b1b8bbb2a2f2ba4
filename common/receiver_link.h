// The link to the receiver: one object over the serial port of `porta` that owns the exchange
// rules. Every step of an exchange waits `rit` ms first, except on a port that takes whole
// messages; after a broken line the last tuning is sent again before a level is believed.
// Modem control: 0x01 DTR to send, 0x02 RTS to read. The programs keep their own names
// (`rs232`, `tx_freq`, `rx_car`) as thin calls into it.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/serial/band_meter.h"
#include "platform/serial/serial.h"

// What the line is doing, as the link last saw it; `text` is said on row 25.
struct LineState {
  enum class Kind { working, refused, broken };
  Kind kind = Kind::working;
  std::string text;  // why the line is broken, or the port's notice on the channel; "" while working
  bool operator==(const LineState&) const = default;
};

class ReceiverLink {
 public:
  // The settings, as the programs name them.
  int16_t porta = 0;         // 0 = COM_1, 1 = COM_2
  int16_t ind_dati = 0x3F8;  // UART data register
  int16_t ind_modo = 0x3FC;  // UART modem-control register
  int16_t rit = 7;           // pacing delay, ms
  uint16_t data = 0xC7;      // BIOS line parameters: 4800 bit/s, no parity, 2 stop, 8 data

  // How the link waits `ms` before a step; by default a pause on the platform clock (the
  // screen shown first). A program that watches its keyboard meanwhile puts its own here.
  using Attesa = std::function<void(int ms)>;
  void set_attesa(Attesa a) { attesa_ = std::move(a); }
  // Called after every exchange with the line's state, so a program can say it on its screen.
  using Avviso = std::function<void(const LineState&)>;
  void sorveglia(Avviso a) { avviso_ = std::move(a); }

  // BIOS initialisation of the port; the device's error text, or "" when it opened.
  std::string open();
  // DTR up, then a 1 ms wait.
  void raise_dtr();
  // The 12-character command string (characters past the 12th are not sent), then CR.
  void tune(const char* command);
  // One level request ("Y" CR): the reply, 'A'..'P', '%', another byte, or platform::kNoReply
  // when none came for this request (always while the line is broken).
  int16_t level();
  // A port that measures many channels at once (platform/serial/band_meter.h): the channels
  // of this step and mode one capture holds, or 0 when the port has no such measurement.
  int channels_per_capture(int32_t step, char mode) const;
  // The levels of `run` from one measurement of the port, its line then watched as after an
  // exchange; false as BandMeter::measure says (stopped, or the line broke), and without a
  // meter.
  bool measure_band(const platform::BandRun& run, std::span<int16_t> levels,
                    const platform::BandMeter::Stop& stop);
  const LineState& state() const { return state_; }
  platform::SerialPort& port() const { return platform::serial_port(porta); }

 private:
  void wait();
  void send(const std::string& command);
  void check_line();

  Attesa attesa_;
  Avviso avviso_;
  LineState state_;
  // The last command string sent, and whether the line was broken since: a receiver reached
  // again may have lost it (or be a new one at its power-on tuning).
  std::string comando_;
  bool perso_ = false;
};
