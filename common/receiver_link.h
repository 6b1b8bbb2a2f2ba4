// The link to the receiver: one object over the serial port of `porta` that owns the exchange
// rules. Pacing is a schedule from the exchange's start: each step `rit` ms after the one
// before, a data byte also no sooner than the line has sent the previous one, so a late
// wake-up shortens the next wait. A port that takes whole messages gets no waits. A level is
// the byte that came within the reply window, which the link learns for a slower receiver;
// after a broken line the last tuning is sent again before a level is believed. Modem
// control: 0x01 DTR to send, 0x02 RTS to read. Times are microseconds of the platform clock.
// The programs keep their own names (`rs232`, `tx_freq`, `rx_car`) as thin calls into it.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/serial/band_meter.h"
#include "platform/serial/serial.h"

// The receiver's own time to answer that a first reply window allows beyond the line's time,
// and the most it is ever allowed: a window ends this long after the reply to the request's
// last byte could have arrived (at 4800 bit/s 8N2: 2.29 ms for that byte, 2.29 ms for the
// reply, then 40 ms). A slower receiver is learnt: after a request left unanswered, the next
// exchange first waits up to two more allowances for the late reply; one that comes makes
// the allowance twice what it took (at least double), up to kMaxAllowanceMs. Each reply in the
// first half of the allowance takes 1/16 of its excess over kAllowanceMs back off.
inline constexpr int kAllowanceMs = 40;
inline constexpr int kMaxAllowanceMs = 1000;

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

  // How the link waits until a step's time (platform clock, us); by default a pause (the
  // screen shown first). A program that watches its keyboard meanwhile puts its own here.
  using Attesa = std::function<void(uint64_t fino_us)>;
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
  // The receiver's time to answer that the reply window allows, as learnt (us).
  uint64_t allowance_us() const { return allowance_us_; }

 private:
  void start();
  void step();
  void at(uint64_t t);
  void modem(uint8_t v);
  void data_byte(uint8_t b);
  void send(const std::string& command);
  int16_t read_reply();
  void wait_late_reply();
  void check_line();

  Attesa attesa_;
  Avviso avviso_;
  LineState state_;
  uint64_t next_us_ = 0;       // the time of the exchange's next step
  uint64_t line_free_us_ = 0;  // when the line will have sent the last data byte, as scheduled
  uint64_t reply_from_us_ = 0;  // when the reply to the last request could have come
  uint64_t allowance_us_ = kAllowanceMs * 1000;
  bool gave_up_ = false;        // the last request's window ended with no reply
  // The last command string sent, and whether the line was broken since: a receiver reached
  // again may have lost it (or be a new one at its power-on tuning).
  std::string comando_;
  bool perso_ = false;
};
