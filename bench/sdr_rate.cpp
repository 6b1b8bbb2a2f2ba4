// The SDR receiver's own figures, each beside its bound:
//  1. The signal chain alone, each mode: processor time of the whole chain (channel filters,
//     demodulation, resampling to 48 kHz, squelch open) per second of a 2.4 MS/s stream, as a
//     fraction of one core. The stream, a carrier of the mode in noise, is made beforehand.
//  2. The SDR port on the simulated dongle (sdr:driver=qvnsim through SoapySDR, in real time),
//     tuned to a narrow FM carrier with its audio played into the recording backend: the whole
//     process's processor time over the wall time, the dongle's generator included.
//  3. Channels a second through the link, one level each as the scanners ask for it (the
//     tuning, then requests until a usable reply), against the bound: the chain's fill and the
//     measurement (kMeasureMs) per channel, the settle (kSettleMs) for each retune of the
//     device, and the settle, fill and measurement again for each level measured a second time
//     (a strong carrier at the channel's mirror image: the port's own counts). 145-146 MHz by
//     25 kHz in narrow FM, in one capture but for the centre's guard; then channels 2.5 MHz
//     apart, each one a retune. A carrier "K" on every second channel: a letter other than
//     "K" on a carrier's channel or other than "%" on an empty one is wrong. Both again with
//     the dongle giving no sample times (time=off), against the same bound: what its retunes
//     wait more is the reckoning's margin (at most one transfer and kUntimedLatencyMs).
//   bench_sdr_rate [SECONDS]   (of stream for 1. and 2., default 5)
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/command_string.h"
#include "common/receiver_link.h"
#include "platform/audio/audio.h"
#include "platform/clock/clock.h"
#include "platform/platform.h"
#include "platform/serial/serial.h"
#include "sdr/chain.h"
#include "sdr/figures.h"
#include "sdr/levels.h"
#include "sdr/sdr_port.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 2.4e6;
constexpr size_t kBlock = 2400;  // the port's read block, 1 ms

double thread_cpu_s() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double process_cpu_s() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wall_s(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// One second of a carrier 300 kHz below the centre, modulated as the dongle does, in noise.
std::vector<sdr::Sample> stream(char mode) {
  std::vector<sdr::Sample> x(static_cast<size_t>(kRate));
  std::mt19937 rng(1);
  std::normal_distribution<float> noise(0, 1e-6f);
  const double amp = std::sqrt(std::pow(10.0, sdr::emitter_dbfs(10) / 10));
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double tone = 2 * M_PI * 1000 * t;
    double phase = -2 * M_PI * 300e3 * t, a = amp;
    if (mode == 'A') a *= 1 + 0.5 * std::cos(tone);
    if (mode == 'N') phase += 2.5 * std::sin(tone);
    if (mode == 'W') phase += 75 * std::sin(tone);
    if (mode == 'U') phase += tone;
    if (mode == 'L') phase -= tone;
    x[i] = sdr::Sample(static_cast<float>(a * std::cos(phase)) + noise(rng), static_cast<float>(a * std::sin(phase)) + noise(rng));
  }
  return x;
}

void chain_rows(double seconds) {
  std::printf("1. the chain alone, %.0f s of a 2.4 MS/s stream each\n", seconds);
  std::printf("%-6s %10s %10s %10s\n", "mode", "cpu s", "stream s", "core");
  for (char mode : std::string("ACNWLU")) {
    const std::vector<sdr::Sample> x = stream(mode);
    sdr::Chain chain(kRate);
    chain.select(mode, -300e3 + sdr::mode_figures(mode).centre_hz);
    sdr::Chain::Output out;
    size_t audio = 0;
    const double c0 = thread_cpu_s();
    const size_t blocks = static_cast<size_t>(seconds * kRate) / kBlock;
    for (size_t b = 0; b < blocks; ++b) {
      chain.push(x.data() + (b * kBlock) % x.size(), kBlock, out);
      audio += out.audio.size();
    }
    const double cpu = thread_cpu_s() - c0;
    const double s = static_cast<double>(blocks * kBlock) / kRate;
    std::printf("%-6c %10.3f %10.1f %10.3f   (%.1f s of audio)\n", mode, cpu, s, cpu / s, audio / 48000.0);
  }
}

struct Scratch {
  fs::path dir;
  Scratch() {
    std::string t = (fs::temp_directory_path() / "qvnbenchXXXXXX").string();
    dir = mkdtemp(t.data()) ? fs::path(t) : fs::temp_directory_path();
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void use_build_tree_module() {
  std::string path = QVN_DONGLE_MODULE_DIR;
  if (const char* old = std::getenv("SOAPY_SDR_PLUGIN_PATH"); old && *old) path += ":" + std::string(old);
  setenv("SOAPY_SDR_PLUGIN_PATH", path.c_str(), 1);
}

// The port on the simulated dongle with `plan`, as port 0 of a link.
bool open_port(ReceiverLink& link, const Scratch& s, const std::string& plan, const std::string& more = "") {
  std::ofstream(s.dir / "plan.txt") << plan;
  platform::set_serial_port(0, sdr::make_sdr_port(0, "sdr:driver=qvnsim,band=" + (s.dir / "plan.txt").string() + more));
  link.porta = 0;
  const std::string err = link.open();
  if (!err.empty()) std::printf("the port did not open: %s\n", err.c_str());
  return err.empty();
}

// A level as the scanners ask for it: requests until "B".."P", or "%" for "A" and "%".
char level(ReceiverLink& link) {
  for (;;) {
    const int16_t c = link.level();
    if (c == '%' || c == 'A') return '%';
    if (c >= 'B' && c <= 'P') return static_cast<char>(c);
  }
}

void port_row(double seconds) {
  Scratch s;
  ReceiverLink link;
  if (!open_port(link, s, "145.0500 N 12000 K\n")) return;
  link.tune("T0145.050.0N");
  level(link);
  const double c0 = process_cpu_s();
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu = process_cpu_s() - c0, wall = wall_s(t0);
  std::printf("2. the port on the simulated dongle, narrow FM with audio, %.1f s\n", wall);
  std::printf("port core %.3f\n", cpu / wall);
  platform::set_serial_port(0, nullptr);
}

void channel_rows() {
  std::printf("3. channels through the link, one level each\n");
  std::printf("%-18s %8s %8s %10s %10s %8s %8s %8s %8s\n", "channels", "count", "s", "ch/s", "bound", "ratio",
              "wrong", "retunes", "second");
  struct Run {
    const char* name;
    int32_t step;  // counts of 100 Hz
    int count;
    bool timed;
  };
  const Run runs[] = {{"capture", 250, 41, true},
                      {"retune", 25000, 41, true},
                      {"capture, no times", 250, 41, false},
                      {"retune, no times", 25000, 41, false}};
  for (const Run& run : runs) {
    Scratch s;
    std::string plan;
    for (int i = 0; i < run.count; i += 2) {
      const int32_t c = 1450000 + i * run.step;
      char line[64];
      std::snprintf(line, sizeof line, "%d.%04d N 12000 K\n", c / 10000, c % 10000);
      plan += line;
    }
    ReceiverLink link;
    if (!open_port(link, s, plan, run.timed ? "" : ",time=off")) return;
    auto& port = dynamic_cast<sdr::SdrPort&>(platform::serial_port(0));
    sdr::Chain chain(kRate);
    chain.select('N', 0);
    const double measure_s = chain.fill_s() + sdr::kMeasureMs / 1000.0, settle_s = sdr::kSettleMs / 1000.0;
    // Two passes: the first settles the link; the second is timed.
    for (int pass = 0; pass < 2; ++pass) {
      const sdr::SdrPort::Counts c0 = port.counts();
      const auto t0 = Clock::now();
      int wrong = 0;
      for (int i = 0; i < run.count; ++i) {
        const std::string cmd = cmdstring::format('T', 1450000 + i * run.step, 'N');
        link.tune(cmd.c_str());
        wrong += level(link) != (i % 2 == 0 ? 'K' : '%');
      }
      const double t = wall_s(t0);
      const sdr::SdrPort::Counts c1 = port.counts();
      const uint64_t retunes = c1.retunes - c0.retunes, second = c1.second_readings - c0.second_readings;
      const double bound_s = static_cast<double>(run.count + second) * measure_s + static_cast<double>(retunes) * settle_s;
      if (pass == 1)
        std::printf("%-18s %8d %8.2f %10.1f %10.1f %8.3f %8d %8lu %8lu\n", run.name, run.count, t, run.count / t,
                    run.count / bound_s, bound_s / t, wrong, static_cast<unsigned long>(retunes),
                    static_cast<unsigned long>(second));
    }
    platform::set_serial_port(0, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  platform::init_test();
  platform::set_clock(std::make_unique<platform::RealClock>());
  use_build_tree_module();
  chain_rows(seconds);
  port_row(seconds);
  channel_rows();
  return 0;
}
