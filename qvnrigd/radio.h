// What the network protocol needs of the receiver: one command string sent, one level asked
// for. The line's own alphabet stays here: command strings are the 12 characters of the link,
// replies are the bytes the link hands on.
#pragma once
#include <cstdint>
#include <string>

#include "platform/serial/serial.h"

namespace qvnrigd {

class Radio {
 public:
  virtual ~Radio() = default;
  // Sends one 12-character command string (the link adds the CR).
  virtual void tune(const std::string& command) = 0;
  // One level request: 'A'..'P', '%', another byte, or kNoReply when nothing came back.
  virtual int16_t level() = 0;
  // "" while the line works; else what is wrong with it, in plain words.
  virtual std::string line_error() = 0;
};

// What level() gives when no byte came back: the link's own value.
inline constexpr int16_t kNoReply = platform::kNoReply;

}  // namespace qvnrigd
