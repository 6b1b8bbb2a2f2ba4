// One radio's blocking calls, as the port's worker thread makes them. Each call says whether
// it worked, was refused (the radio cannot do what was asked: the line is fine), or found the
// radio silent (the line is lost until it opens again). A refusal carries its row-25 text,
// a loss (and a failed open) Hamlib's reason alone: the port words those.
#pragma once
#include <string>

#include "rig/protocol.h"

namespace radio {

struct Outcome {
  enum Kind { ok, refused, lost };
  Kind kind = ok;
  std::string text;  // plain Italian words with the radio's own reason; "" when ok

  static Outcome good() { return {}; }
};

class Radio {
 public:
  virtual ~Radio() = default;
  // Opens (again, after close) the connection to the radio.
  virtual Outcome open() = 0;
  virtual void close() = 0;
  // Frequency, mode with its normal passband, attenuator.
  virtual Outcome tune(const Tuning& t) = 0;
  // The level byte now: '%' or 'A'..'P'.
  virtual Outcome level(char& reply) = 0;
  // After a tuning: the mode and attenuator read back, and sent again where they differ from
  // `t` (another program sharing the radio, or its front panel, changed them).
  virtual Outcome keep(const Tuning& t) = 0;
};

}  // namespace radio
