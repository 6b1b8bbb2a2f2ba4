// rigctld's text protocol for one receiver: a line in, the answers out, in order. A line holds
// one command or several, as rigctld reads them: a short one is its letter ("f", and "fm" is
// two), a long one a backslash and its name up to a blank ("\get_freq"), each followed by as
// many blank-separated words as it takes ("F 145500000 m"). A "+", ";", "|" or "," before a
// command asks for its extended answer with that separator. Answers end every line with LF;
// errors are "RPRT n" with Hamlib's error numbers. The receiver cannot report its tuning, so
// the state here (frequency, mode, attenuator) is what was last sent, and every change sends
// the whole command string again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qvnrigd/radio.h"

namespace qvnrigd {

// Hamlib's error numbers (rig.h, enum rig_errcode_e), negated as on the wire.
enum Rprt : int {
  kOk = 0,
  kEinval = -1,     // invalid parameter
  kEnimpl = -4,     // function not implemented
  kEtimeout = -5,   // communication timed out
  kEio = -6,        // I/O error
  kEnavail = -11,   // function not available
};

// Lines longer than this (without the LF) are refused unread.
inline constexpr size_t kMaxLine = 1024;

// A command that was refused, for the log.
struct Refusal {
  std::string command;  // as the client wrote it
  int rprt;
  std::string why;  // what was wrong, in Italian
};

struct Answer {
  std::string text;  // what goes back, every line ended by LF
  std::vector<Refusal> refused;
  bool close = false;  // the client ended the session
};

// The answer to a line that is refused before it is read (too long): "RPRT -1".
Answer refused_line(std::string line, std::string why);

// dB relative to S9 for a level reply 'A'..'P' or '%'; false for any other byte.
bool strength_db(int reply, int& db);

class Protocol {
 public:
  explicit Protocol(Radio& radio) : radio_(radio) {}
  // Tunes the receiver to the start state (145.5000 MHz, narrow FM, attenuator off), so
  // that what get_freq answers is true from the first request on.
  void start();
  Answer execute(std::string_view line);

  int64_t frequency_hz() const { return freq_hz_; }
  char mode_letter() const { return mode_; }
  bool attenuator() const { return att_; }
  // The command string of the current state, e.g. "T0145.500.0N".
  std::string command_string() const;

 private:
  struct Command;
  struct Result;
  using Args = std::vector<std::string>;
  Result set_freq(const Args& a);
  Result get_freq(const Args& a);
  Result set_mode(const Args& a);
  Result get_mode(const Args& a);
  Result set_vfo(const Args& a);
  Result get_vfo(const Args& a);
  Result set_level(const Args& a);
  Result get_level(const Args& a);
  Result set_ptt(const Args& a);
  Result get_ptt(const Args& a);
  Result set_func(const Args& a);
  Result get_func(const Args& a);
  Result split(const Args& a);
  Result get_vfo_info(const Args& a);
  Result get_rig_info(const Args& a);
  Result get_vfo_list(const Args& a);
  Result get_modes(const Args& a);
  Result get_dcd(const Args& a);
  Result get_info(const Args& a);
  Result get_powerstat(const Args& a);
  Result get_lock_mode(const Args& a);
  Result chk_vfo(const Args& a);
  Result dump_state(const Args& a);
  Result dump_caps(const Args& a);
  Result quit(const Args& a);
  // Sends the state as it would be with these values; keeps it only when the line took it.
  Result send(int64_t freq_hz, char mode, bool att);
  // One level reading, asked again after a miss; the reply byte in `reply`.
  Result read_level(int& reply);
  Result read_strength();

  static const Command kCommands[];

  Radio& radio_;
  int64_t freq_hz_ = 145500000;
  char mode_ = 'N';  // the command string's mode letter
  bool att_ = false;
};

}  // namespace qvnrigd
