// Channels per second of the range scanner (ENTER at every hit), through qvnsim on a pseudo-terminal with
// its line timing (the termios path a real receiver takes), against the bound: a channel costs
// a tuning and a level reading, 18 pacing waits of rit ms, and on the line 15 characters out,
// the reply back and the receiver's reply delay, so it takes at least max(18 x rit, line time).
// Every second channel carries a signal ("K"), the others none ("%"): a reply read for the
// wrong channel shows as the other one, and is counted. Beside it, labelled, the in-process
// simulator without line time, against the pacing bound alone.
//
//   bench_scan_rate [CHANNELS_AT_RIT_1]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/clock/clock.h"
#include "platform/terminal/keyboard.h"
#include "platform/real_backends.h"
#include "platform/serial/serial.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "sim/sim_port.h"
#include "tests/support/test_env.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kReplyDelayMs = 3;  // qvnsim's default
constexpr int32_t kF1 = 1450000, kStep = 250;
constexpr int kCanaliPiano = 41;  // 145.000 to 146.000 by 25 kHz

// Keys for the forms, then nothing but ENTER at each hit: a look at an empty keyboard costs
// nothing here, so the figure is the scanner's own.
class Tastiera : public platform::Keyboard {
 public:
  std::deque<uint16_t> tasti;
  bool key_waiting() override { return !tasti.empty(); }
  uint16_t read_key() override {
    if (tasti.empty()) return platform::key::Enter;
    uint16_t k = tasti.front();
    tasti.pop_front();
    return k;
  }
};

char atteso(int32_t freq) { return ((freq - kF1) / kStep) % 2 == 0 ? 'K' : '%'; }

sim::BandPlan piano() {
  sim::BandPlan p;
  for (int k = 0; k < kCanaliPiano; k += 2) p.emitters.push_back({kF1 + k * kStep, 'N', 12000, 10});
  return p;
}

std::string testo_piano() {
  std::string t;
  for (const sim::Emitter& e : piano().emitters) {
    char riga[64];
    std::snprintf(riga, sizeof riga, "%d.%04d N 12000 K\n", e.freq / 10000, e.freq % 10000);
    t += riga;
  }
  return t;
}

// Between the scanner and the line: times the interval from the first tuning to the
// (n + 1)-th, then types ESC; checks every reply against the channel it was read for.
class Spia : public platform::SerialPort {
 public:
  Spia(std::unique_ptr<platform::SerialPort> linea, int n, Tastiera& t)
      : linea_(std::move(linea)), n_(n), tastiera_(t) {}
  bool init(uint8_t p) override { return linea_->init(p); }
  void write_modem(uint8_t v) override { linea_->write_modem(v); }
  std::string error() const override { return linea_->error(); }
  std::string line_error() const override { return linea_->line_error(); }
  void write_data(uint8_t b) override {
    linea_->write_data(b);
    if (b != '\r') {
      msg_ += static_cast<char>(b);
      return;
    }
    if (msg_.size() == 12) {
      freq_ = std::atoi(msg_.substr(1, 4).c_str()) * 10000 + std::atoi(msg_.substr(6, 3).c_str()) * 10 +
              (msg_[10] - '0');
      if (tuned_ == 0) inizio_ = Clock::now();
      if (tuned_ == n_) {
        fine_ = Clock::now();
        tastiera_.tasti.push_back(platform::key::Esc);
      }
      ++tuned_;
    }
    msg_.clear();
  }
  bool paced() const override { return linea_->paced(); }
  int64_t line_char_ns() const override { return linea_->line_char_ns(); }
  int16_t read_data(uint64_t until_us) override {
    const int16_t r = linea_->read_data(until_us);
    if (tuned_ <= n_ && (r == '%' || (r >= 'A' && r <= 'P'))) {
      ++risposte;
      if (r != atteso(freq_)) ++sbagliate;
    }
    return r;
  }
  double secondi() const { return std::chrono::duration<double>(fine_ - inizio_).count(); }
  int risposte = 0, sbagliate = 0;

 private:
  std::unique_ptr<platform::SerialPort> linea_;
  int n_;
  Tastiera& tastiera_;
  std::string msg_;
  int32_t freq_ = 0;
  int tuned_ = 0;
  Clock::time_point inizio_, fine_;
};

struct Risultato {
  double canali_s;
  int risposte, sbagliate;
};

Risultato scanner(int rit, int canali, std::unique_ptr<platform::SerialPort> linea) {
  TestEnv env;
  platform::set_clock(std::make_unique<platform::RealClock>());
  auto tastiera = std::make_unique<Tastiera>();
  Tastiera& t = *tastiera;
  // 145.000.0 to 146.000.0 narrow FM by 25 kHz.
  for (unsigned char c : std::string("N01450000N\r0146000\rK25\r\r"))
    t.tasti.push_back(platform::key_for_char(c));
  platform::set_keyboard(std::move(tastiera));
  auto spia = std::make_unique<Spia>(std::move(linea), canali, t);
  Spia& s = *spia;
  platform::set_serial_port(0, std::move(spia));
  link_reset();
  tuning = TuningState{};
  rs232.rit = static_cast<int16_t>(rit);
  init_porta();
  f1f2('S');
  return {canali / s.secondi(), s.risposte, s.sbagliate};
}

// qvnsim on a pty in a scratch folder for the life of the object.
class Qvnsim {
 public:
  Qvnsim() {
    char tmpl[] = "/tmp/qvnbenchXXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    std::ofstream(dir_ / "plan.txt") << testo_piano();
    const std::string exe = (fs::read_symlink("/proc/self/exe").parent_path() / "qvnsim").string();
    std::vector<std::string> args{exe, "-p", (dir_ / "rx").string(), "-b", (dir_ / "plan.txt").string(),
                                  "-r", std::to_string(kReplyDelayMs)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    pollfd p{out[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
    }
    close(out[0]);
    ok_ = c == '\n';
  }
  ~Qvnsim() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }
  std::string path() const { return (dir_ / "rx").string(); }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const int canali_rit1 = argc > 1 ? std::atoi(argv[1]) : 200;
  const double car_ms = platform::char_time_ns(0xC7) / 1e6;
  // Per channel on the line: 12 characters and CR of the tuning, "Y" and CR, the reply, and
  // the receiver's own delay.
  const double linea_ms = 16 * car_ms + kReplyDelayMs;
  bool ok = true;
  std::printf("through qvnsim on a pseudo-terminal, line timing on (4800 bit/s 8N2, reply delay %d ms)\n",
              kReplyDelayMs);
  std::printf("%4s %11s %9s %10s %10s %8s %8s\n", "rit", "pacing/s", "line/s", "bound/s", "scanner/s",
              "vs bound", "wrong");
  for (int rit : {1, 3, 7}) {
    const int canali = std::max(20, canali_rit1 / rit);
    const double ritmo = 1000.0 / (18.0 * rit), linea = 1000.0 / linea_ms;
    const double limite = std::min(ritmo, linea);
    Qvnsim sim;
    if (!sim.ok()) {
      std::printf("qvnsim did not start\n");
      return 1;
    }
    Risultato r = scanner(rit, canali, platform::make_device_serial_factory()(0, sim.path()));
    std::printf("%4d %11.2f %9.2f %10.2f %10.2f %8.3f %4d/%-4d\n", rit, ritmo, linea, limite, r.canali_s,
                r.canali_s / limite, r.sbagliate, r.risposte);
    ok = ok && r.canali_s / limite >= 0.95 && r.sbagliate == 0;
  }
  std::printf("in-process simulator, no line time (the pacing alone)\n");
  for (int rit : {1, 7}) {
    const int canali = std::max(20, canali_rit1 / rit);
    const double ritmo = 1000.0 / (18.0 * rit);
    sim::SimOptions o;
    o.plan = piano();
    o.line_time = false;
    o.log_capacity = 0;
    Risultato r = scanner(rit, canali, std::make_unique<sim::SimPort>([] { return platform::clock().now_ms(); }, o));
    std::printf("%4d %11.2f %9s %10.2f %10.2f %8.3f %4d/%-4d in-process\n", rit, ritmo, "-", ritmo, r.canali_s,
                r.canali_s / ritmo, r.sbagliate, r.risposte);
  }
  std::printf("goal: through the pty at least 0.95 of the bound, no reply for the wrong channel: %s\n",
              ok ? "met" : "NOT met");
  return ok ? 0 : 1;
}
