// The analyzer and the range scanner over an SDR dongle, through the SDR port and SoapySDR on
// the simulated dongle (driver=qvnsim, streaming in real time, settling 10 ms after a retune;
// the port waits its own settle on top), on the real clock. Each figure beside its bound:
//  1. qvnanl's sweep of 88-108 MHz by 100 kHz in wide FM (201 columns, the built-in plan), and
//     of 600 columns by 33.3 kHz: MHz a second against the bound, a capture's clean bandwidth
//     per hop over the port's settle and the measurement (kSettleMs + kHopSamples / rate);
//     beside it the hop plan's own bound (its hops' time). A column that differs from the plan
//     (a carrier's letter, or anything 200 kHz or more from every carrier) is wrong.
//  2. Scanner e Memorizza over 145-146 MHz by 25 kHz (the form's finest step under 100 kHz),
//     a carrier "K" on every second channel: channels a second, and the hits stored at a wrong
//     channel or missed, over its passes.
//     And ESC typed into the first sweep: the ms until it has ended.
//  3. The band measurement itself over 145-146 MHz by 12.5 kHz (81 channels), a carrier every
//     25 kHz at "B".."H" (letters whose FM sidebands leave the 12.5 kHz channels between
//     empty): channels a second and letters that differ from the plan.
// Processor time is the whole process's (the simulated dongle's generator included) over the
// wall time, as a fraction of one core.
//   bench_band_rate [REPEATS]   (default 5)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/graphics/graphics.h"
#include "platform/platform.h"
#include "platform/process/commands.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "qvnanl/anl.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "sdr/band.h"
#include "sdr/band_hops.h"
#include "sdr/figures.h"
#include "sdr/sdr_port.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 2.4e6;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void use_build_tree_module() {
  std::string path = QVN_DONGLE_MODULE_DIR;
  if (const char* old = std::getenv("SOAPY_SDR_PLUGIN_PATH"); old && *old) path += ":" + std::string(old);
  setenv("SOAPY_SDR_PLUGIN_PATH", path.c_str(), 1);
}

// The bound of a sweep in MHz a second, and one hop's time in s.
double hop_s() { return sdr::kSettleMs / 1000.0 + sdr::band::kHopSamples / kRate; }
double clean_mhz() {
  return 2 * (sdr::band::kCleanShare * kRate / 2 - sdr::band::kCentreGuardHz) / 1e6;
}

// ---- 1. the analyzer's sweep

struct Carrier {
  long count;
  char letter;
};
constexpr Carrier kFm[] = {{881000, 'N'}, {893000, 'K'}, {927000, 'P'}, {954000, 'L'},
                           {989000, 'M'}, {1015000, 'I'}, {1043000, 'O'}, {1077000, 'J'}};

struct Sweep {
  double s = 0, cpu = 0, measure_ms = 0;
  int columns = 0, wrong = 0;
};

Sweep sweep(long step, long samples) {
  using namespace qvnanl;
  anl_reset();
  qvnanl::rs232.rit = 1;
  qvnanl::rs232.open();
  Attenuatore[0] = 'T';
  Modo[0] = 'W';
  freq_int = 880000;
  step_int = step;
  num_camp = samples;
  freq_int2 = freq_int + num_camp * step_int;
  qvnanl::rig_freq();
  Sweep r;
  if (set_grafica() != 1) return r;
  anl_schermo(static_cast<int>(num_camp), 288, 18);
  int x = 0;
  bool fine = false;
  const double c0 = cpu_seconds();
  const auto t0 = Clock::now();
  anl_passata(x, 1, 2, 0, fine);
  r.s = seconds(t0, Clock::now());
  r.cpu = (cpu_seconds() - c0) / r.s;
  r.columns = x;
  r.measure_ms = std::atof(platform::screen().text(49, 24, 8).c_str());
  platform::graphics().close();
  for (int c = 1; c <= x && c < kColonne; ++c) {
    long distance = 1L << 30;
    int expected = 0;
    for (const Carrier& k : kFm) {
      distance = std::min(distance, std::abs(freq_mem[c] - k.count));
      if (freq_mem[c] == k.count) expected = k.letter - 'A' + 1;
    }
    if (expected > 0 || distance >= 2000) r.wrong += livello_mem[c] != expected;
  }
  return r;
}

// Nothing typed until `esc_at` (the real clock), then ESC.
class EscKeyboard : public platform::Keyboard {
 public:
  explicit EscKeyboard(Clock::time_point esc_at) : esc_at_(esc_at) {}
  bool key_waiting() override { return Clock::now() >= esc_at_; }
  uint16_t read_key() override { return platform::key::Esc; }

 private:
  Clock::time_point esc_at_;
};

// ms from ESC, typed `after_ms` into a sweep, until the sweep has ended.
double esc_ms(long step, long samples, int after_ms) {
  const Clock::time_point esc_at = Clock::now() + std::chrono::milliseconds(after_ms);
  platform::set_keyboard(std::make_unique<EscKeyboard>(esc_at));
  sweep(step, samples);
  return seconds(esc_at, Clock::now()) * 1e3;
}

// ---- 2. Scanner e Memorizza

// Keys for the warning and the forms, then ESC once `passes` passes are over: the pump looks
// at row 5, which shows the pass before its first channel is measured.
class Tastiera : public platform::Keyboard {
 public:
  std::deque<uint16_t> tasti;
  int passes = 0;
  Clock::time_point first_pass, last_pass;
  bool key_waiting() override {
    const std::string row = platform::screen().text(10, 5, 40);
    const size_t at = row.find("LOOP = ");
    if (at != std::string::npos) {
      const int loop = std::atoi(row.c_str() + at + 7);
      if (loop == 1 && first_pass == Clock::time_point{}) first_pass = Clock::now();
      if (loop == passes + 1 && !esc_) {
        last_pass = Clock::now();
        esc_ = true;
        tasti.push_back(platform::key::Esc);
      }
    }
    return !tasti.empty();
  }
  uint16_t read_key() override {
    if (tasti.empty()) return platform::key::Enter;
    const uint16_t k = tasti.front();
    tasti.pop_front();
    return k;
  }

 private:
  bool esc_ = false;
};

struct Scan {
  double per_s = 0, cpu = 0;
  int channels = 0, wrong = 0, hits = 0;
};

constexpr int kScanChannels = 41;  // 145.000 to 146.000 MHz by 25 kHz

Scan scan(int passes) {
  link_reset();
  tuning = TuningState{};
  platform::delete_file("QVNTMP.TMP");
  auto kb = std::make_unique<Tastiera>();
  Tastiera& t = *kb;
  t.passes = passes;
  for (char c : std::string("\rN01450000N\r0146000\rK25\r\r")) t.tasti.push_back(platform::key_for_char(c));
  platform::set_keyboard(std::move(kb));
  init_porta();
  const double c0 = cpu_seconds();
  const auto t0 = Clock::now();
  f1f2('M');
  Scan r;
  const double s = seconds(t.first_pass, t.last_pass);
  r.cpu = (cpu_seconds() - c0) / seconds(t0, Clock::now());
  r.channels = passes * kScanChannels;
  r.per_s = r.channels / s;
  // Per pass: each carrier's channel (every second one from 145.000) once, nothing else.
  std::string data;
  platform::read_file("QVNTMP.TMP", data);
  std::istringstream in(data);
  std::vector<int> count(kScanChannels, 0);
  for (std::string l; std::getline(in, l);) {
    const long f = std::atol(l.substr(1, 4).c_str()) * 10000 + std::atol(l.substr(6, 3).c_str()) * 10 + (l[10] - '0');
    const long k = (f - 1450000) / 250;
    ++r.hits;
    if (k < 0 || k >= kScanChannels || (f - 1450000) % 250 != 0) ++r.wrong;
    else ++count[static_cast<size_t>(k)];
  }
  for (int k = 0; k < kScanChannels; ++k) r.wrong += std::abs(count[static_cast<size_t>(k)] - (k % 2 == 0 ? passes : 0));
  return r;
}

std::string scan_plan() {
  std::string t;
  char line[64];
  for (int k = 0; k < kScanChannels; k += 2) {
    const long f = 1450000 + k * 250L;
    std::snprintf(line, sizeof line, "%ld.%04ld N 12000 K\n", f / 10000, f % 10000);
    t += line;
  }
  return t;
}

// ---- 3. the band measurement by 12.5 kHz

constexpr int kFineChannels = 81;  // 145.000 to 146.000 MHz by 12.5 kHz

char fine_expected(int i) { return i % 2 == 0 ? static_cast<char>('B' + i / 2 % 7) : '%'; }

std::string fine_plan() {
  std::string t;
  char line[64];
  for (int i = 0; i < kFineChannels; i += 2) {
    const long f = 1450000 + i * 125L;
    std::snprintf(line, sizeof line, "%ld.%04ld N 12000 %c\n", f / 10000, f % 10000, fine_expected(i));
    t += line;
  }
  return t;
}

struct Fine {
  double per_s = 0, cpu = 0;
  int channels = 0, wrong = 0;
};

Fine fine(platform::SerialPort& port, int repeats) {
  Fine r;
  platform::BandMeter* m = port.band_meter();
  if (!m || !port.init(0xC7)) return r;
  std::vector<int16_t> levels(kFineChannels);
  m->measure({1450000, 125, kFineChannels, 'N', false}, levels, nullptr);  // the first tuning
  const double c0 = cpu_seconds();
  const auto t0 = Clock::now();
  for (int k = 0; k < repeats * 10; ++k) {
    if (!m->measure({1450000, 125, kFineChannels, 'N', false}, levels, nullptr)) continue;
    r.channels += kFineChannels;
    for (int i = 0; i < kFineChannels; ++i) r.wrong += levels[static_cast<size_t>(i)] != fine_expected(i);
  }
  const double s = seconds(t0, Clock::now());
  r.per_s = r.channels / s;
  r.cpu = (cpu_seconds() - c0) / s;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  platform::init_test();
  platform::set_clock(std::make_unique<platform::RealClock>());
  use_build_tree_module();
  char tmpl[] = "/tmp/qvnbandXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  std::ofstream("scan.txt") << scan_plan();
  std::ofstream("fine.txt") << fine_plan();

  std::printf("over sdr:driver=qvnsim at %.1f MS/s: a hop is the port's settle %d ms and %d samples "
              "(%.2f ms); a capture's clean part %.3f MHz\n\n",
              kRate / 1e6, sdr::kSettleMs, sdr::band::kHopSamples, sdr::band::kHopSamples / kRate * 1e3, clean_mhz());

  std::printf("1. qvnanl sweep from 88 MHz in wide FM, %d runs each (the slowest run shown)\n", repeats);
  std::printf("%-22s %5s %8s %8s %8s %7s %9s %7s %6s %5s\n", "sweep", "hops", "ms", "MHz/s", "bound", "ratio",
              "plan-bnd", "ratio", "core", "wrong");
  struct Case {
    const char* name;
    long step, samples;
  } cases[] = {{"88-108 by 100 kHz", 1000, 200}, {"88-108 by 33.3 kHz", 333, 600}};
  for (const Case& c : cases) {
    platform::set_serial_port(0, sdr::make_sdr_port(0, "sdr:driver=qvnsim"));
    const sdr::band::Geometry g{kRate, 24e6, 1766e6};
    const sdr::band::Run run{88e6, c.step * 100.0, static_cast<int>(c.samples + 1), 'W'};
    const size_t hops = sdr::band::plan_hops(g, run).hops.size();
    Sweep worst;
    int wrong = 0;
    for (int k = 0; k < repeats; ++k) {
      const Sweep s = sweep(c.step, c.samples);
      wrong += s.wrong;
      if (s.s > worst.s) worst = s;
    }
    const double mhz = c.step * 100.0 * static_cast<double>(c.samples) / 1e6;
    const double rate = mhz / worst.s, bound = clean_mhz() / hop_s();
    const double plan_bound = mhz / (static_cast<double>(hops) * hop_s());
    std::printf("%-22s %5zu %8.1f %8.2f %8.2f %7.3f %9.2f %7.3f %6.3f %5d  (measured in %.0f ms)\n", c.name, hops, worst.s * 1e3, rate,
                bound, rate / bound, plan_bound, rate / plan_bound, worst.cpu, wrong, worst.measure_ms);
  }

  std::printf("\n   ESC typed into the 88-108 MHz sweep: ms until it has ended (goal <= 200)\n");
  std::printf("%10s %6s\n", "typed at", "ms");
  for (int after : {50, 150, 250}) {
    platform::set_serial_port(0, sdr::make_sdr_port(0, "sdr:driver=qvnsim"));
    std::printf("%7d ms %6.0f\n", after, esc_ms(1000, 200, after));
  }

  std::printf("\n2. Scanner e Memorizza, 145-146 MHz by 25 kHz, a carrier on every second channel, %d passes\n",
              repeats * 4);
  std::printf("%-10s %9s %8s %6s %10s\n", "scan", "channels", "ch/s", "core", "wrong/hits");
  {
    platform::set_serial_port(0, sdr::make_sdr_port(0, "sdr:driver=qvnsim,band=" + (dir / "scan.txt").string()));
    const Scan s = scan(repeats * 4);
    std::printf("%-10s %9d %8.1f %6.3f %5d/%-5d\n", "scanner", s.channels, s.per_s, s.cpu, s.wrong, s.hits);
  }

  std::printf("\n3. the band measurement, 145-146 MHz by 12.5 kHz, a carrier every 25 kHz, %d runs\n", repeats * 10);
  std::printf("%-10s %9s %8s %6s %6s\n", "measure", "channels", "ch/s", "core", "wrong");
  {
    platform::set_serial_port(0, sdr::make_sdr_port(0, "sdr:driver=qvnsim,band=" + (dir / "fine.txt").string()));
    const Fine f = fine(platform::serial_port(0), repeats);
    std::printf("%-10s %9d %8.1f %6.3f %6d\n", "meter", f.channels, f.per_s, f.cpu, f.wrong);
  }

  platform::set_serial_port(0, nullptr);
  fs::current_path(old);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
