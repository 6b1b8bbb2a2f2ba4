// What the whole-program tests with a radio watch: the rig's own account of its tuning,
// asked through Hamlib's API right after each level reading, and the port as the program sees
// it, keeping every reply it read.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/serial/serial.h"
#include "rig/hamlib_radio.h"

using State = radio::HamlibRadio::State;

inline bool is_level(int16_t v) { return v == '%' || (v >= 'A' && v <= 'P'); }

// The rig's own account of its tuning, taken right after each level reading.
struct ReadBacks {
  std::mutex mu;
  std::vector<State> states;
};

class ReadBackRadio : public radio::Radio {
 public:
  ReadBackRadio(radio::RigAddress a, ReadBacks& log) : rig_(std::move(a)), log_(log) {}
  radio::Outcome open() override { return rig_.open(); }
  void close() override { rig_.close(); }
  radio::Outcome tune(const radio::Tuning& t) override { return rig_.tune(t); }
  radio::Outcome keep(const radio::Tuning& t) override { return rig_.keep(t); }
  radio::Outcome level(char& reply) override {
    radio::Outcome o = rig_.level(reply);
    State s;
    if (o.kind == radio::Outcome::ok && rig_.read_back(s).kind == radio::Outcome::ok) {
      std::lock_guard<std::mutex> lk(log_.mu);
      log_.states.push_back(s);
    }
    return o;
  }

 private:
  radio::HamlibRadio rig_;
  ReadBacks& log_;
};

// The port as the program sees it: every reply it read, and a hook after each.
class Probe : public platform::SerialPort {
 public:
  explicit Probe(std::unique_ptr<platform::SerialPort> inner) : inner_(std::move(inner)) {}
  bool init(uint8_t p) override { return inner_->init(p); }
  void write_data(uint8_t b) override { inner_->write_data(b); }
  void write_modem(uint8_t v) override { inner_->write_modem(v); }
  int16_t read_data(uint64_t until_us) override {
    const int16_t v = inner_->read_data(until_us);
    if (v != platform::kNoReply) {
      replies.push_back(v);
      if (on_reply) on_reply();
    }
    return v;
  }
  std::string error() const override { return inner_->error(); }
  std::string line_error() const override { return inner_->line_error(); }
  bool line_broken() const override { return inner_->line_broken(); }
  bool paced() const override { return inner_->paced(); }

  std::vector<int16_t> replies;
  std::function<void()> on_reply;

 private:
  std::unique_ptr<platform::SerialPort> inner_;
};

// The frequencies in `states`, each run of one frequency once.
inline std::vector<freq_t> runs_of(const std::vector<State>& states) {
  std::vector<freq_t> out;
  for (const State& s : states)
    if (out.empty() || out.back() != s.hz) out.push_back(s.hz);
  return out;
}
