// The link to the receiver: one object over the serial port of `porta` that owns the exchange
// rules. Pacing is a schedule from the exchange's start: each step `rit` ms after the one
// before, a data byte also no sooner than the line has sent the previous one, so a late
// wake-up shortens the next wait; an exchange that follows within a step continues the one
// before's schedule. A port that takes whole messages gets no waits. A level is
// the byte that came within the reply window; a late reply never answers a later request,
// and teaches the link the receiver's time. After a broken line the last tuning is sent again
// before a level is believed. Modem control: 0x01 DTR to send, 0x02 RTS to read. Times are
// microseconds of the platform clock. The programs keep their own names (`rs232`,
// `tx_freq`, `rx_car`) as thin calls into it.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/serial/band_meter.h"
#include "platform/serial/serial.h"

// The receiver's own time to answer that a first reply window allows beyond the line's time:
// a window ends this long after the reply to the request's last byte could have arrived (at
// 4800 bit/s 8N2: 2.29 ms for that byte, 2.29 ms for the reply, then 40 ms). After a request
// left unanswered nothing new is sent until its late reply has come or kLongestReplyMs have
// gone; a late reply makes the allowance twice what it took (at least double), up to
// kLongestReplyMs. A receiver slower than that does not answer, and is said to be silent.
// Each reply in the first half of the allowance takes 1/16 of its excess over kAllowanceMs
// back off. While the link waits for a late reply, a key the program must see ends the wait.
inline constexpr int kAllowanceMs = 40;
inline constexpr int kLongestReplyMs = 1200;

// What the line is doing, as the link last saw it; `text` is said on row 25.
struct LineState {
  enum class Kind { working, refused, silent, broken };
  Kind kind = Kind::working;
  // Why the line is broken, the port's notice on the channel (refused), or that the receiver
  // does not answer (silent); "" while working.
  std::string text;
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
  // Whether a key waits that the program must see: the wait for a late reply gives way to it,
  // and the exchange is not made (a tuning is sent at the next one; a level is no reply).
  using Interrotto = std::function<bool()>;
  void set_interrotto(Interrotto i) { interrotto_ = std::move(i); }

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
  bool wait_late_reply();
  void check_line();
  std::string silent_text() const;

  Attesa attesa_;
  Avviso avviso_;
  Interrotto interrotto_;
  LineState state_;
  uint64_t next_us_ = 0;       // the time of the exchange's next step
  uint64_t end_us_ = 0;        // when the last exchange ended: its CR sent, or its reply read
  uint64_t line_free_us_ = 0;  // when the line will have sent the last data byte, as scheduled
  uint64_t reply_from_us_ = 0;  // when the reply to the last request could have come
  uint64_t allowance_us_ = kAllowanceMs * 1000;
  bool gave_up_ = false;        // the last request's window ended with no reply
  bool silent_ = false;         // a late reply was waited for in vain
  // The last command string, whether it is still to be sent (a key came first), and whether
  // the line was broken since it was: a receiver reached again may have lost it (or be a new
  // one at its power-on tuning).
  std::string comando_;
  bool owed_ = false;
  bool perso_ = false;
};
