#include "common/receiver_link.h"

#include <cstring>

#include "platform/clock/clock.h"

namespace {

constexpr uint8_t kDtr = 0x01, kRts = 0x02;
constexpr uint8_t kCr = 0x0D, kRichiestaLivello = 'Y';
constexpr int kLungComando = 12;

LineState state_of(const platform::SerialPort& p) {
  std::string text = p.line_error();
  if (p.line_broken()) return {LineState::Kind::broken, std::move(text)};
  if (!text.empty()) return {LineState::Kind::refused, std::move(text)};
  return {};
}

}  // namespace

void ReceiverLink::wait() {
  if (!port().paced()) return;
  if (attesa_)
    attesa_(rit);
  else
    platform::pause_ms(rit);
}

void ReceiverLink::check_line() {
  state_ = state_of(port());
  if (state_.kind == LineState::Kind::broken) perso_ = true;
  if (avviso_) avviso_(state_);
}

void ReceiverLink::send(const std::string& command) {
  platform::SerialPort& p = port();
  p.write_modem(kDtr);
  wait();
  for (char c : command) {
    wait();
    p.write_data(static_cast<uint8_t>(c));
  }
  wait();
  p.write_data(kCr);
}

std::string ReceiverLink::open() {
  perso_ = true;  // a port opened afresh: the receiver's tuning is not known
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
  // Sent whole over a working line, the tuning is the receiver's: nothing to send again.
  const bool whole = !port().line_broken();
  send(comando_);
  check_line();
  if (whole && state_.kind != LineState::Kind::broken) perso_ = false;
}

int16_t ReceiverLink::level() {
  platform::SerialPort& p = port();
  if (perso_ && !p.line_broken()) {
    perso_ = false;
    if (!comando_.empty()) {
      // A CR first ends whatever part of a message the receiver was left with.
      wait();
      p.write_data(kCr);
      send(comando_);
    }
  }
  p.write_modem(kDtr);
  wait();
  p.write_data(kRichiestaLivello);
  wait();
  p.write_data(kCr);
  wait();
  p.write_modem(kRts);
  wait();
  int16_t ch = p.read_data();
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
