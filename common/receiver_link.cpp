#include "common/receiver_link.h"

#include <algorithm>
#include <cstring>

#include "platform/clock/clock.h"
#include "platform/serial/serial_devices.h"

namespace {

constexpr uint8_t kDtr = 0x01, kRts = 0x02;
constexpr uint8_t kCr = 0x0D, kRichiestaLivello = 'Y';
constexpr int kLungComando = 12;
constexpr uint64_t kLateSliceUs = 10000;   // a wait for a late reply looks for keys this often

LineState state_of(const platform::SerialPort& p) {
  std::string text = p.line_error();
  if (p.line_broken()) return {LineState::Kind::broken, std::move(text)};
  if (!text.empty()) return {LineState::Kind::refused, std::move(text)};
  return {};
}

uint64_t now_us() { return platform::clock().now_us(); }

}  // namespace

// The exchange's schedule starts now, or where the one before ended when that was less than a
// step ago: the program's own time in between then counts towards the first wait.
void ReceiverLink::start() {
  const uint64_t now = now_us(), step_us = static_cast<uint64_t>(std::max<int16_t>(rit, 0)) * 1000;
  next_us_ = end_us_ <= now && now - end_us_ < step_us ? end_us_ : now;
}

// One pacing wait before the next action.
void ReceiverLink::step() {
  if (!port().paced()) return;
  next_us_ += static_cast<uint64_t>(std::max<int16_t>(rit, 0)) * 1000;
  at(next_us_);
}

void ReceiverLink::at(uint64_t t) {
  if (t <= now_us()) return;
  if (attesa_)
    attesa_(t);
  else
    platform::pause_until_us(t);
}

void ReceiverLink::modem(uint8_t v) { port().write_modem(v); }

void ReceiverLink::data_byte(uint8_t b) {
  platform::SerialPort& p = port();
  next_us_ = std::max(next_us_, line_free_us_);
  at(next_us_);
  p.write_data(b);
  const uint64_t c = static_cast<uint64_t>(p.line_char_ns() / 1000);
  line_free_us_ = next_us_ + c;
  // The reply to this byte crosses the line after it; measured from when it truly went.
  reply_from_us_ = now_us() + 2 * c;
}

void ReceiverLink::send(const std::string& command) {
  modem(kDtr);
  step();
  for (char c : command) {
    step();
    data_byte(static_cast<uint8_t>(c));
  }
  step();
  data_byte(kCr);
}

int16_t ReceiverLink::read_reply() {
  const int16_t ch = port().read_data(reply_from_us_ + allowance_us_);
  gave_up_ = ch == platform::kNoReply;
  if (gave_up_) return ch;
  silent_ = false;
  // A reply in the first half of a widened allowance: the receiver has sped up.
  if (now_us() - reply_from_us_ < allowance_us_ / 2)
    allowance_us_ -= (allowance_us_ - kAllowanceMs * 1000) / 16;
  return ch;
}

// After a window that gave up, its reply may still be on its way and would be taken for the
// next request's: it is waited for, up to the longest reply time, and learnt from. False when
// a key came first; true when the exchange may go on.
bool ReceiverLink::wait_late_reply() {
  if (!gave_up_) return true;
  platform::SerialPort& p = port();
  const uint64_t limit = reply_from_us_ + kLongestReplyMs * 1000ULL;
  if (p.line_broken()) {
    gave_up_ = false;
    return true;
  }
  if (now_us() >= limit) {
    // Too late to tell when it came: nothing to learn, only whether the receiver answered.
    gave_up_ = false;
    silent_ = p.read_data(0) == platform::kNoReply;
    return true;
  }
  for (;;) {
    const uint64_t slice = std::min<uint64_t>(now_us() + kLateSliceUs, limit);
    if (p.read_data(slice) != platform::kNoReply) {
      const uint64_t took = now_us() - reply_from_us_;
      allowance_us_ = std::min<uint64_t>(std::max(2 * allowance_us_, 2 * took), kLongestReplyMs * 1000ULL);
      gave_up_ = silent_ = false;
      return true;
    }
    at(slice);  // a port that cannot wait for input: the link waits
    if (now_us() >= limit) {
      gave_up_ = false;
      silent_ = true;
      return true;
    }
    if (interrotto_ && interrotto_()) return false;
  }
}

std::string ReceiverLink::silent_text() const {
  const std::string var = porta == 0 ? "QVN_COM1" : "QVN_COM2";
  const std::string line = "Linea COM" + std::to_string(porta + 1) + " (";
  const std::string why = "): il ricevitore non risponde";
  return platform::device_message(platform::serial_device_name(porta), {{line + var + "=", why}, {line, why}});
}

void ReceiverLink::check_line() {
  const bool was_broken = state_.kind == LineState::Kind::broken;
  state_ = state_of(port());
  if (state_.kind == LineState::Kind::broken) {
    perso_ = true;
    silent_ = false;
  } else if (silent_) {
    state_ = {LineState::Kind::silent, silent_text()};
  }
  // A line opened afresh may lead to another receiver.
  if (was_broken && state_.kind != LineState::Kind::broken) allowance_us_ = kAllowanceMs * 1000;
  if (avviso_) avviso_(state_);
}

std::string ReceiverLink::open() {
  perso_ = true;  // a port opened afresh: the receiver's tuning is not known
  owed_ = gave_up_ = silent_ = false;
  allowance_us_ = kAllowanceMs * 1000;
  line_free_us_ = end_us_ = 0;  // an idle line
  platform::SerialPort& p = port();
  std::string err = p.init(static_cast<uint8_t>(data & 0xFF)) ? std::string() : p.error();
  state_ = state_of(p);
  return err;
}

void ReceiverLink::raise_dtr() {
  port().write_modem(kDtr);
  platform::pause_ms(1);
}

void ReceiverLink::tune(const char* command) {
  comando_.assign(command, strnlen(command, kLungComando));
  owed_ = !wait_late_reply();
  if (owed_) return;
  // Sent whole over a working line, the tuning is the receiver's: nothing to send again.
  const bool whole = !port().line_broken();
  start();
  send(comando_);
  end_us_ = next_us_;  // the CR's time
  check_line();
  if (whole && state_.kind != LineState::Kind::broken) perso_ = false;
}

int16_t ReceiverLink::level() {
  if (!wait_late_reply()) return platform::kNoReply;
  start();
  if (perso_ && !port().line_broken()) {
    perso_ = owed_ = false;
    if (!comando_.empty()) {
      // A CR first ends whatever part of a message the receiver was left with.
      step();
      data_byte(kCr);
      send(comando_);
    }
  } else if (owed_) {
    owed_ = false;
    send(comando_);
  }
  modem(kDtr);
  step();
  data_byte(kRichiestaLivello);
  step();
  data_byte(kCr);
  step();
  modem(kRts);
  step();
  int16_t ch = read_reply();
  end_us_ = now_us();
  check_line();
  // The reply of a line broken during the exchange, or of one just back, answers nothing.
  if (perso_) ch = platform::kNoReply;
  return ch;
}

int ReceiverLink::channels_per_capture(int32_t step, char mode) const {
  platform::BandMeter* m = port().band_meter();
  return m ? m->channels_per_capture(step, mode) : 0;
}

bool ReceiverLink::measure_band(const platform::BandRun& run, std::span<int16_t> levels,
                                const platform::BandMeter::Stop& stop) {
  platform::BandMeter* m = port().band_meter();
  if (!m) return false;
  const bool done = m->measure(run, levels, stop);
  check_line();
  return done;
}
