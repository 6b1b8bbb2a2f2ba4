// The server's loop: replies sent when due, bytes received as the wire would have carried them.
#include "sim/qvnsim_server.h"

#include <algorithm>

namespace qvnsim {
namespace {

constexpr int64_t kCharNs = 11 * 1000000000LL / 4800;  // start + 8 data + 2 stop bits

}  // namespace

Server::Server(platform::RawLine& line, sim::Receiver& rx, Log& log, bool pacing,
               int reply_delay_ms, std::chrono::steady_clock::time_point start)
    : line_(line),
      rx_(rx),
      log_(log),
      pacing_(pacing),
      reply_delay_ns_(reply_delay_ms * 1000000LL),
      start_(start) {}

int Server::serve(const StopSignals& signals, std::ostream& err) {
  uint8_t buf[256];
  while (!signals.asked()) {
    send_due();
    // To the nanosecond: a wait rounded up to the millisecond would make every reply late.
    int64_t timeout = -1;
    if (!out_.empty()) timeout = std::max<int64_t>(out_.front().due - now_ns(), 0);
    int n = line_.read(buf, sizeof buf, timeout, signals.waiting());
    if (n < 0) {
      err << "qvnsim: la linea non risponde piu`\n";
      return 1;
    }
    // A byte read at t was on the line by t, so a burst ends no later than a character
    // after t (or once the line could have carried it), its bytes a character apart and
    // none before the one heard previously. A delay of this process's own, which gathers
    // bytes into a burst, then leaves its line clock no lag behind the writer's.
    const int64_t t = now_ns();
    for (int i = 0; i < n; ++i) {
      int64_t heard = t;
      if (pacing_) heard = rx_free_ = std::max(t - (n - 2 - i) * kCharNs, rx_free_ + kCharNs);
      receive(buf[i], t, heard);
    }
  }
  return 0;
}

int64_t Server::now_ns() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start_)
      .count();
}

void Server::receive(uint8_t b, int64_t t, int64_t heard) {
  log_.heard(b, t / 1000000);
  for (char c : rx_.feed(b)) {
    int64_t due = heard + reply_delay_ns_;
    if (pacing_) due = tx_free_ = std::max(due, tx_free_) + kCharNs;
    out_.push_back({due, static_cast<uint8_t>(c)});
  }
}

void Server::send_due() {
  int64_t t = now_ns();
  while (!out_.empty() && out_.front().due <= t) {
    uint8_t b = out_.front().byte;
    out_.pop_front();
    line_.write(&b, 1);
    log_.replied(b, now_ns() / 1000000);
  }
}

}  // namespace qvnsim
