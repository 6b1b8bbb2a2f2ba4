// In-process serial port on the receiver engine.
#include "sim/sim_port.h"

#include <algorithm>

namespace sim {

namespace {
constexpr uint8_t kLineParams = 0xC7;  // 4800 bit/s, 8N2
constexpr size_t kReadChunk = 256;     // as a real device's read: the most one read takes
}  // namespace

SimPort::SimPort(Receiver::TimeSource now, SimOptions opt)
    : now_(now),
      receiver_(opt.plan ? std::move(*opt.plan) : default_band_plan(), std::move(now),
                opt.receiver),
      latency_ms_(opt.latency_ms),
      line_time_(opt.line_time),
      log_capacity_(opt.log_capacity),
      char_us_(opt.line_time ? static_cast<uint64_t>(platform::char_time_ns(kLineParams) / 1000) : 0) {}

bool SimPort::init(uint8_t params) {
  inits.push_back(params);
  return cut_.empty();
}

void SimPort::mend() {
  cut_.clear();
  receiver_ = Receiver(receiver_.plan(), now_, receiver_.options());
  pending_.clear();
  reg_ = platform::kNoReply;
}

void SimPort::wait_until_us(uint64_t t, bool at_least) {
  const uint64_t now = now_us();
  if (t <= now) return;
  // The clock counts whole ms: a byte's wait is rounded to the nearest, so the line keeps its
  // rate on average; a reply's wait is rounded up, so the reply is there when it ends.
  const uint64_t ms = (t - now + (at_least ? 999 : 500)) / 1000;
  if (ms > 0) platform::clock().pause_ms(static_cast<int64_t>(ms));
}

void SimPort::record(Write w) {
  if (log_capacity_ == 0) return;
  if (log.size() >= log_capacity_) log.pop_front();
  log.push_back(w);
}

void SimPort::write_data(uint8_t b) {
  if (!cut_.empty()) return;
  wait_until_us(line_free_us_, false);
  const uint64_t t = now_us();
  record({Write::data, b, now_()});
  // What arrived before this byte answers nothing it asks.
  while (!pending_.empty() && pending_.front().due_us <= t) pending_.pop_front();
  reg_ = platform::kNoReply;
  line_free_us_ = std::max(t, line_free_us_) + char_us_;
  const uint64_t heard = line_free_us_;
  for (char c : receiver_.feed(b)) {
    reply_free_us_ = std::max(heard + static_cast<uint64_t>(latency_ms_) * 1000, reply_free_us_) + char_us_;
    pending_.push_back({reply_free_us_, static_cast<uint8_t>(c)});
  }
}

void SimPort::write_modem(uint8_t v) {
  modem_ = v;
  record({Write::modem, v, now_()});
}

int16_t SimPort::read_data(uint64_t until_us) {
  if (!cut_.empty()) return platform::kNoReply;
  // Nothing yet: wait for the first byte on its way, until `until_us` at most; with no line
  // time and nothing on its way, nothing can come.
  if (reg_ == platform::kNoReply) {
    if (!pending_.empty())
      wait_until_us(std::min(pending_.front().due_us, until_us), true);
    else if (line_time_)
      wait_until_us(until_us, true);
  }
  const uint64_t t = now_us();
  for (size_t n = 0; n < kReadChunk && !pending_.empty() && pending_.front().due_us <= t; ++n) {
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
