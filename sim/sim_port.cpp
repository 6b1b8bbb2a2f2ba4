// In-process serial port on the receiver engine.
#include "sim/sim_port.h"

namespace sim {

SimPort::SimPort(Receiver::TimeSource now, SimOptions opt)
    : now_(now),
      receiver_(opt.plan ? std::move(*opt.plan) : default_band_plan(), std::move(now),
                opt.receiver),
      latency_ms_(opt.latency_ms) {}

bool SimPort::init(uint8_t params) {
  inits.push_back(params);
  return true;
}

void SimPort::write_data(uint8_t b) {
  uint64_t t = now_();
  log.push_back({Write::data, b, t});
  std::string reply = receiver_.feed(b);
  for (char c : reply) pending_.push_back({t + static_cast<uint64_t>(latency_ms_), static_cast<uint8_t>(c)});
}

void SimPort::write_modem(uint8_t v) {
  modem_ = v;
  log.push_back({Write::modem, v, now_()});
}

int16_t SimPort::read_data() {
  uint64_t t = now_();
  while (!pending_.empty() && pending_.front().due <= t) {
    reg_ = pending_.front().byte;
    pending_.pop_front();
  }
  return reg_;
}

std::string SimPort::sent() const {
  std::string s;
  for (const Write& w : log)
    if (w.kind == Write::data) s += static_cast<char>(w.byte);
  return s;
}

}  // namespace sim
