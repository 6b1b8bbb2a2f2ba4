// Channels per second of the range scanner (bench/support/scanner_run.h) with a radio through
// Hamlib: the port is a real rigctld serving Hamlib's dummy rig (rigctld -m 1) on the loopback,
// at Ritardo 1, 3 and 7. The rig alone sets one bound: a tuning and a level reading through
// Hamlib with no program, back to back (the dummy takes some tens of ms to tune, as a rig on a
// serial line does). A port the link paces adds the pacing's 1000 / (18 x rit) channels a
// second; the scanner's figure is given against the slower of the two. Last, the cost of
// reading the mode and attenuator back after every tuning: the same scan by a port whose radio
// skips the read-back, and the ratio of the two.
//
//   bench_rig_rate [CHANNELS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/bounds.h"
#include "bench/support/scanner_run.h"
#include "rig/device_name.h"
#include "rig/hamlib_radio.h"
#include "rig/rig_port.h"
#include "tests/rig/rigctld.h"
#include "tests/support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;

// The rig as it was before every tuning was read back: keep() does nothing.
class SenzaRilettura : public radio::Radio {
 public:
  explicit SenzaRilettura(radio::RigAddress a) : rig_(std::move(a)) {}
  radio::Outcome open() override { return rig_.open(); }
  void close() override { rig_.close(); }
  radio::Outcome tune(const radio::Tuning& t) override { return rig_.tune(t); }
  radio::Outcome level(char& reply) override { return rig_.level(reply); }
  radio::Outcome keep(const radio::Tuning&) override { return radio::Outcome::good(); }

 private:
  radio::HamlibRadio rig_;
};

std::unique_ptr<platform::SerialPort> porta_senza_rilettura(const std::string& device) {
  radio::RigAddress a;
  std::string why;
  radio::parse_device_name(device, a, why);
  return std::make_unique<radio::RigPort>(0, device, std::make_unique<SenzaRilettura>(a));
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
  std::printf("%4s %6s %9s %9s %9s %10s %9s %12s %9s\n", "rit", "paced", "pacing/s", "rig/s", "bound/s",
              "scanner/s", "/ bound", "no readback", "cost");
  for (int rit : {1, 3, 7}) {
    TestEnv env;
    auto port = radio::make_rig_port(0, device);
    const bool paced = port->paced();
    const double pacing = 1000 / bench::channel_bounds(rit, 0).pacing_ms;
    const double bound = paced ? std::min(pacing, rig) : rig;
    const double scan = bench::run_scanner(rit, canali, std::move(port)).channels_per_s;
    const double senza = bench::run_scanner(rit, canali, porta_senza_rilettura(device)).channels_per_s;
    std::printf("%4d %6s %9.2f %9.2f %9.2f %10.2f %9.3f %12.2f %9.3f\n", rit, paced ? "yes" : "no", pacing, rig,
                bound, scan, scan / bound, senza, scan / senza);
  }
  return 0;
}
