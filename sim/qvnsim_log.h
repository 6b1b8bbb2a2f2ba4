// qvnsim's log of what crossed the line: one line per message received, "<ms> <text>" with
// its CR written \r, and one per reply byte, "<ms> > <byte>"; other unprintable bytes as \n,
// \\ and \xHH. Times are milliseconds from the program's start; every line is flushed at once
// so that a reader sees it while the program serves.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/qvnsim_options.h"

namespace qvnsim {

class Log {
 public:
  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  // Appends to `path`; false with `fail` set. A log never opened takes nothing.
  bool open(const std::string& path, Failure& fail);
  // A byte received: a message is written at its CR, cut at 80 characters.
  void heard(uint8_t b, int64_t ms);
  // A reply byte sent.
  void replied(uint8_t b, int64_t ms);

 private:
  void line(int64_t ms, const std::string& text);
  FILE* f_ = nullptr;
  std::string message_;
  bool overlong_ = false;
};

}  // namespace qvnsim
