// The simulated receiver as a serial port, in-process: bytes written to the data register go
// to the engine, and its replies land in the data register, which keeps the last byte (0 at
// first). With no latency a reply is there as soon as the request's CR is written. Every
// write is recorded with the time it happened, for tests.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial.h"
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
  int latency_ms = 0;            // from the request's CR to the reply in the register
};

class SimPort : public platform::SerialPort {
 public:
  explicit SimPort(Receiver::TimeSource now, SimOptions opt = {});

  bool init(uint8_t params) override;
  void write_data(uint8_t b) override;
  void write_modem(uint8_t v) override;
  int16_t read_data() override;

  Receiver& receiver() { return receiver_; }
  void set_latency(int ms) { latency_ms_ = ms; }
  // The data bytes written so far, in order.
  std::string sent() const;
  uint8_t modem() const { return modem_; }

  std::vector<Write> log;
  std::vector<uint8_t> inits;  // parameter bytes given to init

 private:
  struct Pending {
    uint64_t due;
    uint8_t byte;
  };
  Receiver::TimeSource now_;
  Receiver receiver_;
  int latency_ms_;
  std::deque<Pending> pending_;
  uint8_t reg_ = 0;
  uint8_t modem_ = 0;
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
