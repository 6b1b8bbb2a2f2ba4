// Channels per second of the range scanner with a radio through Hamlib: QVN_COM1 is a real
// rigctld serving Hamlib's dummy rig (rigctld -m 1) on the loopback. The pacing bound is
// 1000 / (18 x rit) channels a second (a tuning costs 14 waits of rit ms, a level reading 4).
// Beside it, the rig alone: a tuning and a level reading through Hamlib with no program,
// back to back. The dummy takes some tens of ms to tune, as a rig on a serial line does, so at
// a small rit the rig is the limit, not the pacing; the scanner's figure is given against both.
//
//   bench_rig_rate [CHANNELS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "platform/clock/clock.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "platform/serial/serial.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "rig/device_name.h"
#include "rig/hamlib_radio.h"
#include "rig/rig_port.h"
#include "tests/rig/rigctld.h"
#include "tests/support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keys for the forms, then nothing but ENTER at a hit's prompt: the scan never waits for a
// person, and a look at an empty keyboard costs nothing.
class Tastiera : public platform::Keyboard {
 public:
  std::deque<uint16_t> tasti;
  bool key_waiting() override { return !tasti.empty() || al_prompt(); }
  uint16_t read_key() override {
    if (tasti.empty()) return al_prompt() ? platform::key::Enter : platform::key::Esc;
    uint16_t k = tasti.front();
    tasti.pop_front();
    return k;
  }

 private:
  static bool al_prompt() {
    return platform::screen().row_text(25).find("ENTER continua") != std::string::npos;
  }
};

// Times the interval from the first tuning to the (n + 1)-th, then types ESC.
class Cronometro : public platform::SerialPort {
 public:
  Cronometro(std::unique_ptr<platform::SerialPort> rig, int n, Tastiera& t)
      : rig_(std::move(rig)), n_(n), tastiera_(t) {}
  bool init(uint8_t p) override { return rig_->init(p); }
  void write_modem(uint8_t v) override { rig_->write_modem(v); }
  int16_t read_data(uint64_t until_us) override { return rig_->read_data(until_us); }
  bool paced() const override { return rig_->paced(); }
  std::string error() const override { return rig_->error(); }
  std::string line_error() const override { return rig_->line_error(); }
  bool line_broken() const override { return rig_->line_broken(); }
  void write_data(uint8_t b) override {
    rig_->write_data(b);
    if (b != '\r') {
      ++lung_;
      return;
    }
    if (lung_ == 12) {
      if (tuned_ == 0) inizio_ = Clock::now();
      if (tuned_ == n_) {
        fine_ = Clock::now();
        tastiera_.tasti.push_back(platform::key::Esc);
      }
      ++tuned_;
    }
    lung_ = 0;
  }
  double secondi() const { return std::chrono::duration<double>(fine_ - inizio_).count(); }

 private:
  std::unique_ptr<platform::SerialPort> rig_;
  int n_;
  Tastiera& tastiera_;
  int lung_ = 0, tuned_ = 0;
  Clock::time_point inizio_, fine_;
};

double scanner(const std::string& device, int rit, int canali) {
  TestEnv env;
  platform::set_clock(std::make_unique<platform::RealClock>());
  auto tastiera = std::make_unique<Tastiera>();
  Tastiera& t = *tastiera;
  // 145.000.0 to 146.000.0 narrow FM by 25 kHz, attenuator off.
  for (unsigned char c : std::string("N01450000N\r0146000\rK25\r\r"))
    t.tasti.push_back(platform::key_for_char(c));
  platform::set_keyboard(std::move(tastiera));
  auto porta = std::make_unique<Cronometro>(radio::make_rig_port(0, device), canali, t);
  Cronometro& cronometro = *porta;
  platform::set_serial_port(0, std::move(porta));
  link_reset();
  tuning = TuningState{};
  rs232.rit = static_cast<int16_t>(rit);
  init_porta();
  f1f2('S');
  return canali / cronometro.secondi();
}

// A tuning and a level reading after another, with no program and no pacing.
double rig_alone(const std::string& device, int canali) {
  radio::RigAddress a;
  std::string why;
  radio::parse_device_name(device, a, why);
  radio::HamlibRadio rig(a);
  if (rig.open().kind != radio::Outcome::ok) return 0;
  auto inizio = Clock::now();
  for (int i = 0; i < canali; ++i) {
    char c;
    rig.tune({1450000 + 250 * (i % 40), 'N', false});
    rig.level(c);
  }
  return canali / std::chrono::duration<double>(Clock::now() - inizio).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int canali = argc > 1 ? std::max(10, std::atoi(argv[1])) : 60;
  Rigctld server;
  if (!server.running()) {
    std::printf("rigctld did not start (libhamlib-utils installed?)\n");
    return 1;
  }
  const std::string device = server.device();
  const double rig = rig_alone(device, canali);
  std::printf("through %s (rigctld -m 1), %d channels\n", device.c_str(), canali);
  std::printf("%4s %9s %9s %10s %10s %10s\n", "rit", "bound/s", "rig/s", "scanner/s", "vs bound",
              "vs slower");
  for (int rit : {1, 7}) {
    const double limite = 1000.0 / (18.0 * rit);
    const double scan = scanner(device, rit, canali);
    std::printf("%4d %9.2f %9.2f %10.2f %10.3f %10.3f\n", rit, limite, rig, scan, scan / limite,
                scan / std::min(limite, rig));
  }
  return 0;
}
