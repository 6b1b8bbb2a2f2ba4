// The scanner's keys, and a port between the scanner and the line that counts the channels,
// times them and checks the replies; everything else it passes on as it is.
#include "bench/support/scanner_run.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/clock/clock.h"
#include "platform/real_backends.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// Keys for the forms, then nothing but ENTER at each hit: a look at an empty keyboard costs
// nothing here, so the figure is the scanner's own.
class Keys : public platform::Keyboard {
 public:
  std::deque<uint16_t> queued;
  bool key_waiting() override { return !queued.empty(); }
  uint16_t read_key() override {
    if (queued.empty()) return platform::key::Enter;
    const uint16_t k = queued.front();
    queued.pop_front();
    return k;
  }
};

class Counter : public platform::SerialPort {
 public:
  Counter(std::unique_ptr<platform::SerialPort> line, int n, Keys& keys, const Expected& expected)
      : line_(std::move(line)), n_(n), keys_(keys), expected_(expected) {}
  bool init(uint8_t p) override { return line_->init(p); }
  void write_modem(uint8_t v) override { line_->write_modem(v); }
  std::string error() const override { return line_->error(); }
  std::string line_error() const override { return line_->line_error(); }
  bool line_broken() const override { return line_->line_broken(); }
  platform::BandMeter* band_meter() override { return line_->band_meter(); }
  bool paced() const override { return line_->paced(); }
  int64_t line_char_ns() const override { return line_->line_char_ns(); }
  void write_data(uint8_t b) override {
    line_->write_data(b);
    if (b != '\r') {
      message_ += static_cast<char>(b);
      return;
    }
    if (message_.size() == 12) tuned(std::atoi(message_.substr(1, 4).c_str()) * 10000 +
                                      std::atoi(message_.substr(6, 3).c_str()) * 10 + (message_[10] - '0'));
    message_.clear();
  }
  int16_t read_data(uint64_t until_us) override {
    const int16_t r = line_->read_data(until_us);
    if (channels_ >= 1 && channels_ <= n_ && (r == '%' || (r >= 'A' && r <= 'P'))) {
      ++result.replies;
      if (expected_ && r != expected_(freq_)) ++result.wrong;
    }
    return r;
  }
  double seconds() const { return std::chrono::duration<double>(end_ - start_).count(); }
  ScanResult result;

 private:
  void tuned(int32_t freq) {
    if (channels_ > 0 && freq == freq_) return;  // the same channel sent again
    freq_ = freq;
    if (channels_ == 0) start_ = Clock::now();
    if (channels_ == n_) {
      end_ = Clock::now();
      keys_.queued.push_back(platform::key::Esc);
    }
    ++channels_;
  }

  std::unique_ptr<platform::SerialPort> line_;
  int n_;
  Keys& keys_;
  Expected expected_;
  std::string message_;
  int32_t freq_ = 0;
  int channels_ = 0;  // new frequencies tuned
  Clock::time_point start_, end_;
};

}  // namespace

ScanResult run_scanner(int rit, int channels, std::unique_ptr<platform::SerialPort> line,
                       const Expected& expected) {
  platform::set_clock(std::make_unique<platform::RealClock>());
  auto keys = std::make_unique<Keys>();
  Keys& k = *keys;
  // 145.000.0 to 146.000.0 narrow FM by 25 kHz, attenuator off.
  for (unsigned char c : std::string("N01450000N\r0146000\rK25\r\r")) k.queued.push_back(platform::key_for_char(c));
  platform::set_keyboard(std::move(keys));
  auto counter = std::make_unique<Counter>(std::move(line), channels, k, expected);
  Counter& count = *counter;
  platform::set_serial_port(0, std::move(counter));
  link_reset();
  tuning = TuningState{};
  rs232.rit = static_cast<int16_t>(rit);
  init_porta();
  f1f2('S');
  ScanResult r = count.result;
  r.channels_per_s = channels / count.seconds();
  return r;
}

}  // namespace bench
