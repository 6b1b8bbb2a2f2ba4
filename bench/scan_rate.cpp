// Channels per second of the range scanner against the pacing of the link: a channel costs a
// tuning (14 x rit ms) and a level reading (4 x rit ms), so 1000 / (18 x rit) channels a
// second is the bound. Runs on the in-process simulated receiver with the real clock, and
// beside it a baseline that only makes the same 18 pauses, to show what the clock allows.
//
//   bench_scan_rate [CHANNELS_AT_RIT_1]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "sim/sim_port.h"
#include "tests/support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keys for the forms, then nothing: a look at an empty keyboard costs nothing here, so the
// figure is the scanner's own.
class Tastiera : public platform::Keyboard {
 public:
  std::deque<uint16_t> tasti;
  bool key_waiting() override { return !tasti.empty(); }
  uint16_t read_key() override {
    if (tasti.empty()) return platform::key::Esc;
    uint16_t k = tasti.front();
    tasti.pop_front();
    return k;
  }
};

sim::SimOptions silenzio() {
  sim::SimOptions o;
  o.receiver.fixed_level = '%';
  return o;
}

// Times the interval from the first tuning to the (n + 1)-th, then types ESC.
class Cronometro : public sim::SimPort {
 public:
  Cronometro(int n, Tastiera& t)
      : sim::SimPort([] { return platform::clock().now_ms(); }, silenzio()), n_(n), tastiera_(t) {}
  void write_data(uint8_t b) override {
    sim::SimPort::write_data(b);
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
  int n_;
  Tastiera& tastiera_;
  int lung_ = 0, tuned_ = 0;
  Clock::time_point inizio_, fine_;
};

double scanner(int rit, int canali) {
  TestEnv env;
  platform::set_clock(std::make_unique<platform::RealClock>());
  auto tastiera = std::make_unique<Tastiera>();
  Tastiera& t = *tastiera;
  // 145.000.0 to 146.000.0 narrow FM by 25 kHz, attenuator off.
  for (unsigned char c : std::string("N01450000N\r0146000\rK25\r\r"))
    t.tasti.push_back(platform::key_for_char(c));
  platform::set_keyboard(std::move(tastiera));
  auto porta = std::make_unique<Cronometro>(canali, t);
  Cronometro& cronometro = *porta;
  platform::set_serial_port(0, std::move(porta));
  link_reset();
  tuning = TuningState{};
  rs232.rit = static_cast<int16_t>(rit);
  f1f2('S');
  return canali / cronometro.secondi();
}

// The same pauses as a channel, and nothing else.
double baseline(int rit, int canali) {
  platform::RealClock clock;
  auto inizio = Clock::now();
  for (int i = 0; i < canali; ++i)
    for (int p = 0; p < 18; ++p) clock.pause_ms(rit);
  return canali / std::chrono::duration<double>(Clock::now() - inizio).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int canali_rit1 = argc > 1 ? std::atoi(argv[1]) : 200;
  std::printf("%4s %9s %10s %10s %10s %10s\n", "rit", "bound/s", "baseline/s", "scanner/s",
              "vs bound", "vs baseline");
  bool ok = true;
  for (int rit : {1, 7}) {
    const int canali = canali_rit1 > 0 ? std::max(20, canali_rit1 / rit) : 20;
    const double limite = 1000.0 / (18.0 * rit);
    const double base = baseline(rit, canali);
    const double scan = scanner(rit, canali);
    std::printf("%4d %9.2f %10.2f %10.2f %10.3f %10.3f\n", rit, limite, base, scan, scan / limite,
                scan / base);
    ok = ok && scan / limite >= 0.95;
  }
  std::printf("goal: scanner at least 0.95 of the bound: %s\n", ok ? "met" : "NOT met");
  return ok ? 0 : 1;
}
