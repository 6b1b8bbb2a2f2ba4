// The engine served on a line, with the wire modelled on a pty where bytes cross at once: a
// character is "received" 11 bit times after the line into us was free, and each reply
// character goes out 11 bit times after the line out was free, once the receiver's own reply
// delay has passed. Times are nanoseconds from the program's start.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <ostream>

#include "platform/serial/serial_devices.h"
#include "sim/qvnsim_line.h"
#include "sim/qvnsim_log.h"
#include "sim/receiver.h"

namespace qvnsim {

class Server {
 public:
  Server(platform::RawLine& line, sim::Receiver& rx, Log& log, bool pacing, int reply_delay_ms,
         std::chrono::steady_clock::time_point start);
  // Serves until a stop signal (0) or until the line is lost (1).
  int serve(const StopSignals& signals, std::ostream& err);

 private:
  struct Pending {
    int64_t due;
    uint8_t byte;
  };
  int64_t now_ns() const;
  void receive(uint8_t b, int64_t t, int64_t heard);
  void send_due();

  platform::RawLine& line_;
  sim::Receiver& rx_;
  Log& log_;
  bool pacing_;
  int64_t reply_delay_ns_;
  std::chrono::steady_clock::time_point start_;
  std::deque<Pending> out_;
  int64_t rx_free_ = 0, tx_free_ = 0;
};

}  // namespace qvnsim
