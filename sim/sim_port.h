// The simulated receiver as a serial port, in-process, with the line's time modelled on the
// platform clock: a byte written waits while the line still sends the previous one (11 bit
// times at 4800 8N2), the engine hears it when it has crossed, and its reply crosses back
// after the receiver's own delay. A write discards what arrived before it; a read returns the
// newest byte that arrived after the last write, waiting for it until the time it is given,
// else platform::kNoReply. Writes are kept for tests in a bounded record.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/serial/serial.h"
#include "sim/receiver.h"

namespace sim {

struct Write {
  enum Kind : uint8_t { data, modem };
  Kind kind;
  uint8_t byte;
  uint64_t time_ms;
};

struct SimOptions {
  ReceiverOptions receiver;
  std::optional<BandPlan> plan;  // the built-in plan when empty
  int latency_ms = 0;            // the receiver's own time from the request's CR to its reply
  bool line_time = true;         // false: bytes cross at once, as on a wire of no length
  size_t log_capacity = 65536;   // writes kept in `log`, the oldest dropped first (0: none)
};

class SimPort : public platform::SerialPort {
 public:
  // `now` is the platform clock's time (the port waits on that clock).
  explicit SimPort(Receiver::TimeSource now, SimOptions opt = {});

  bool init(uint8_t params) override;
  void write_data(uint8_t b) override;
  void write_modem(uint8_t v) override;
  int16_t read_data(uint64_t until_us) override;
  int64_t line_char_ns() const override { return static_cast<int64_t>(char_us_) * 1000; }
  std::string error() const override { return cut_; }
  std::string line_error() const override { return cut_; }

  Receiver& receiver() { return receiver_; }
  void set_latency(int ms) { latency_ms_ = ms; }
  // The line broken with the text it reports (the receiver gone), and a receiver back on it,
  // fresh as after a restart: at its power-on tuning, with nothing half received. While broken
  // nothing crosses and init fails with the same text.
  void cut(std::string why) { cut_ = std::move(why); }
  void mend();
  // The data bytes written so far, in order (those still in the record).
  std::string sent() const;
  uint8_t modem() const { return modem_; }

  std::deque<Write> log;
  std::vector<uint8_t> inits;  // parameter bytes given to init

 private:
  struct Pending {
    uint64_t due_us;
    uint8_t byte;
  };
  uint64_t now_us() const { return now_() * 1000; }
  void wait_until_us(uint64_t t, bool at_least);
  void record(Write w);

  Receiver::TimeSource now_;
  Receiver receiver_;
  int latency_ms_;
  bool line_time_;
  size_t log_capacity_;
  uint64_t char_us_;
  std::deque<Pending> pending_;
  uint64_t line_free_us_ = 0;   // when the line into the receiver has sent the last byte
  uint64_t reply_free_us_ = 0;  // when the line back is free
  int16_t reg_ = platform::kNoReply;
  uint8_t modem_ = 0;
  std::string cut_;
};

// Puts a SimPort on the platform's port 0 or 1, on the platform clock; install it after the
// test backends (TestEnv), which drop any installed port.
inline SimPort& install_sim(int port = 0, SimOptions opt = {}) {
  auto p = std::make_unique<SimPort>([] { return platform::clock().now_ms(); }, std::move(opt));
  SimPort& ref = *p;
  platform::set_serial_port(port, std::move(p));
  return ref;
}

}  // namespace sim
