// The receiver's side of the protocol. A message is the bytes up to a carriage return (line
// feeds are dropped): a valid 12-character command string tunes the receiver, "Y" asks for
// the level, answered with one byte "A".."P" or "%" (no signal); anything else is ignored.
// Time comes from the clock given at construction, so on/off patterns follow virtual time.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "sim/band_plan.h"

namespace sim {

// Fault injection. The spoiling faults act on every second reply (the 2nd, 4th, ...).
struct Faults {
  bool silent = false;   // never answers
  bool garbage = false;  // every second reply is one byte outside the reply alphabet
  bool noise = false;    // CR LF before each reply; every second reply is a lone CR or LF
  bool stale = false;    // each request gets the reply due to the one before (the first none)
};

struct ReceiverOptions {
  Faults faults;
  char fixed_level = 0;  // 'A'..'P' or '%': every level request gets it (0: from the plan)
};

// Level steps taken off by the attenuator, and by listening in another mode (table in .cpp).
constexpr int kAttenuatorSteps = 4;

// The reply for a tuning at time t: "A".."P", or '%' below "A".
char level_at(const BandPlan& plan, int32_t freq, char mode, bool attenuator, uint64_t t_ms);
// A 12-character command string checked field by field and for its range (cmdstring::parse).
bool parse_command(std::string_view s, int32_t& freq, char& mode, bool& attenuator);

class Receiver {
 public:
  using TimeSource = std::function<uint64_t()>;
  Receiver(BandPlan plan, TimeSource now, ReceiverOptions opt = {});

  // Takes one byte from the line; returns the bytes sent back (usually none).
  std::string feed(uint8_t b);

  int32_t freq() const { return freq_; }
  char mode() const { return mode_; }
  bool attenuator() const { return att_; }
  // The reply a clean level request would get now.
  char level_now() const;
  ReceiverOptions& options() { return opt_; }
  const BandPlan& plan() const { return plan_; }

 private:
  std::string answer();

  BandPlan plan_;
  TimeSource now_;
  ReceiverOptions opt_;
  std::string msg_;
  bool overlong_ = false;
  int32_t freq_ = 1455000;  // power-on tuning: 145.5000 MHz narrow FM, attenuator off
  char mode_ = 'N';
  bool att_ = false;
  uint64_t requests_ = 0;
  char previous_ = 0;  // for stale replies
  uint32_t rng_ = 0x2545F491;
};

}  // namespace sim
