// The receiver's framing of the bytes a program writes, for ports that read whole messages: a
// message ends with CR, line feeds are dropped, and one longer than the limit is dropped whole
// (no command is that long).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class MessageFramer {
 public:
  explicit MessageFramer(size_t limit) : limit_(limit) {}

  // The message this byte ends; nothing for any other byte and for an overlong message.
  std::optional<std::string> take(uint8_t b) {
    if (b == '\n') return std::nullopt;
    if (b != '\r') {
      if (msg_.size() < limit_) msg_ += static_cast<char>(b);
      else overlong_ = true;
      return std::nullopt;
    }
    std::string msg;
    msg.swap(msg_);
    const bool overlong = overlong_;
    overlong_ = false;
    if (overlong) return std::nullopt;
    return msg;
  }

 private:
  size_t limit_;
  std::string msg_;
  bool overlong_ = false;
};
