// Test helpers for the scanners. ScanPort is the in-process simulated receiver that also
// records each tuning command and can replace the engine's level replies with a script, and
// call a hook at each level request. Operatore types keys when the message line shows a
// text, as an operator reacting to the screen would.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "platform/serial/serial.h"
#include "sim/sim_port.h"

class ScanPort : public sim::SimPort {
 public:
  using sim::SimPort::SimPort;

  void write_data(uint8_t b) override {
    sim::SimPort::write_data(b);
    if (b != '\r') {
      msg_ += static_cast<char>(b);
      return;
    }
    std::string msg;
    msg.swap(msg_);
    if (msg == "Y") {
      ++requests;
      forzata_ = !script.empty();
      if (forzata_) {
        risposta_ = static_cast<uint8_t>(script.front());
        script.pop_front();
      }
      if (on_request) on_request(*this);
    } else if (msg.size() == 12) {
      tunes.push_back(msg);
    }
  }
  int16_t read_data(uint64_t until_us) override {
    int16_t engine = sim::SimPort::read_data(until_us);
    return forzata_ ? risposta_ : engine;
  }

  std::vector<std::string> tunes;  // 12-character messages, in order
  std::deque<char> script;         // level replies used before the engine's own
  std::function<void(ScanPort&)> on_request;
  int requests = 0;

 private:
  std::string msg_;
  bool forzata_ = false;
  uint8_t risposta_ = 0;
};

// Engine settings the tests use.
inline sim::SimOptions fixed_level(char c) {
  sim::SimOptions o;
  o.receiver.fixed_level = c;
  return o;
}
inline sim::SimOptions silent_receiver() {
  sim::SimOptions o;
  o.receiver.faults.silent = true;
  return o;
}
inline sim::SimOptions with_plan(std::vector<sim::Emitter> emitters) {
  sim::SimOptions o;
  o.plan = sim::BandPlan{std::move(emitters)};
  return o;
}

inline ScanPort& install_scan(sim::SimOptions opt = {}) {
  auto p = std::make_unique<ScanPort>([] { return platform::clock().now_ms(); }, std::move(opt));
  ScanPort& ref = *p;
  platform::set_serial_port(0, std::move(p));
  return ref;
}

// Rules fire once each, in order: when row 25 contains the text, the keys are typed.
class Operatore {
 public:
  Operatore() {
    platform::set_key_pump([this] { guarda(); });
  }
  ~Operatore() { platform::set_key_pump(nullptr); }
  Operatore(const Operatore&) = delete;
  Operatore& operator=(const Operatore&) = delete;

  Operatore& quando(std::string testo, std::vector<uint16_t> tasti) {
    regole_.push_back({std::move(testo), std::move(tasti)});
    return *this;
  }
  Operatore& quando(std::string testo, const std::string& caratteri) {
    std::vector<uint16_t> tasti;
    for (unsigned char c : caratteri) tasti.push_back(platform::key_for_char(c));
    return quando(std::move(testo), std::move(tasti));
  }
  size_t eseguite() const { return fatte_; }

 private:
  struct Regola {
    std::string testo;
    std::vector<uint16_t> tasti;
  };
  void guarda() {
    if (fatte_ >= regole_.size()) return;
    const Regola& r = regole_[fatte_];
    if (platform::screen().row_text(25).find(r.testo) == std::string::npos) return;
    ++fatte_;
    for (uint16_t k : r.tasti) platform::inject_key(k);
  }
  std::vector<Regola> regole_;
  size_t fatte_ = 0;
};
