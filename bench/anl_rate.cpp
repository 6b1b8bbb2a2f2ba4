// Samples per second of an analyzer sweep (100 samples from 145 MHz by 25 kHz) on the real
// clock against its bound, and how soon ESC ends it. Three parts, each side by side with its
// bound in the same run:
//  1. through qvnsim on a pseudo-terminal with its line timing (4800 bit/s 8N2, one byte in
//     2.29 ms, a reply 3 ms after the request) at delay 1, 3 and 7. A step costs
//     pacing = (14 + 4 * (rit_ - 1)) * rit ms and at least line = 13 c + (rit_ - 1) * (3 c + d)
//     (the command string, then each request, its reply's delay d and the reply, one after
//     the other); the bound is max(pacing, line). The band plan gives every sample a level of
//     its own, so a level read for another sample is counted as wrong.
//  2. the in-process simulator without line time at delay 1 against the pacing bound: the plot
//     on the framebuffer alone, in the SDL window (on the display when DISPLAY is set, else on
//     SDL's off-screen driver), and in the window with a keyboard whose every look sleeps 5 ms.
//  3. ESC typed 1 s into a sweep over a pty that floods bytes and over a silent qvnsim: the ms
//     until the sweep has ended (goal <= 200).
//   bench_anl_rate [samples]     (default 100; 100 to 600)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/graphics/graphics.h"
#include "platform/terminal/keyboard.h"
#include "platform/platform.h"
#include "platform/real_backends.h"
#include "platform/serial/serial.h"
#include "qvnanl/anl.h"
#include "sim/sim_port.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr long kStart = 1450000, kStep = 250;
constexpr int kReplyDelayMs = 3;  // qvnsim's default, given explicitly

// Nothing is typed until `esc_at_ms` (platform clock; 0: never); `idle_ms` is slept at every
// look, as a keyboard that waits when nothing was typed would.
class QuietKeyboard : public platform::Keyboard {
 public:
  QuietKeyboard(int idle_ms, uint64_t esc_at_ms) : idle_ms_(idle_ms), esc_at_(esc_at_ms) {}
  bool key_waiting() override {
    if (esc_at_ != 0 && platform::now_ms() >= esc_at_) return true;
    if (idle_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms_));
    return false;
  }
  uint16_t read_key() override {
    esc_at_ = 0;
    return platform::key::Esc;
  }

 private:
  int idle_ms_;
  uint64_t esc_at_;
};

// Sample k of the sweep has level k % 16 ("A".."P"), 12 kHz wide: its neighbours hear nothing.
std::string comb_plan(long samples) {
  std::string plan;
  char line[64];
  for (long k = 0; k <= samples; ++k) {
    const long f = kStart + k * kStep;
    std::snprintf(line, sizeof line, "%ld.%04ld N 12000 %c\n", f / 10000, f % 10000, static_cast<char>('A' + k % 16));
    plan += line;
  }
  return plan;
}

// qvnsim serving a pseudo-terminal behind `tty` until the object goes.
class Qvnsim {
 public:
  Qvnsim(const std::string& tty, std::vector<std::string> extra) {
    std::vector<std::string> all{qvnsim_path(), "--pty", tty};
    all.insert(all.end(), extra.begin(), extra.end());
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, all[0].c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (pid_ > 0 && poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
    }
    close(out[0]);
  }
  ~Qvnsim() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool running() const { return pid_ > 0; }

  // Beside this benchmark in the build's bin folder, or QVN_BIN.
  static std::string qvnsim_path() {
    if (const char* b = std::getenv("QVN_BIN"); b && *b) return std::string(b) + "/qvnsim";
    return (fs::read_symlink("/proc/self/exe").parent_path() / "qvnsim").string();
  }

 private:
  pid_t pid_ = -1;
};

struct Sweep {
  double ms = 0;  // the whole sweep
  int columns = 0, wrong = 0;
  bool ended = false;  // reached its end frequency (not ESC)
};

// One sweep of `samples` from kStart on the port installed on port 0; levels compared with the
// comb plan when `check`.
Sweep sweep(int rit, long samples, bool check) {
  using namespace qvnanl;
  anl_reset();
  rs232.rit = static_cast<int16_t>(rit);
  rs232.open();
  Attenuatore[0] = 'T';
  Modo[0] = 'N';
  freq_int = kStart;
  step_int = kStep;
  num_camp = samples;
  freq_int2 = freq_int + num_camp * step_int;
  rig_freq();
  Sweep s;
  if (set_grafica() != 1) return s;
  anl_schermo(static_cast<int>(num_camp), 288, 18);
  int x = 0;
  const uint64_t start = platform::now_ms();
  anl_passata(x, 1, std::max(rit, 2), 0, s.ended);
  s.ms = static_cast<double>(platform::now_ms() - start);
  s.columns = x;
  platform::graphics().close();
  if (check)
    for (int c = 1; c <= x && c < kColonne; ++c) s.wrong += livello_mem[c] != (c - 1) % 16 + 1;
  return s;
}

double pacing_ms(int rit) { return (14.0 + 4.0 * (std::max(rit, 2) - 1)) * rit; }

double line_ms(int rit) {
  const double c = static_cast<double>(platform::char_time_ns(0xC7)) / 1e6;
  return 13 * c + (std::max(rit, 2) - 1) * (3 * c + kReplyDelayMs);
}

void use_port(const std::string& device) {
  platform::set_serial_port(0, platform::make_termios_port(0, device));
}

// A pseudo-terminal whose other side writes bytes flat out while the object lives.
class Flood {
 public:
  Flood() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) == 0) slave_ = name;
    fcntl(master_, F_SETFL, O_NONBLOCK);
    writer_ = std::thread([this] {
      const char bytes[] = "xK%\r\nQ";
      while (!stop_) {
        pollfd p{master_, POLLOUT, 0};
        if (poll(&p, 1, 50) == 1) {
          if (write(master_, bytes, sizeof bytes - 1) < 0) break;
        }
        // Whatever the analyzer sends is read and dropped, so its writes never wait.
        char sink[256];
        while (read(master_, sink, sizeof sink) > 0) {
        }
      }
    });
  }
  ~Flood() {
    stop_ = true;
    if (writer_.joinable()) writer_.join();
    if (master_ >= 0) close(master_);
  }
  const std::string& slave() const { return slave_; }

 private:
  int master_ = -1;
  std::string slave_;
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

// ms from ESC (typed 1 s into the sweep) until the sweep has ended.
double esc_ms(int rit, long samples) {
  const uint64_t esc_at = platform::now_ms() + 1000;
  platform::set_keyboard(std::make_unique<QuietKeyboard>(0, esc_at));
  sweep(rit, samples, false);
  return static_cast<double>(platform::now_ms()) - static_cast<double>(esc_at);
}

}  // namespace

int main(int argc, char** argv) {
  const long samples = argc > 1 ? std::clamp(std::atol(argv[1]), 100L, 600L) : 100;
  platform::init_test();
  platform::set_clock(std::make_unique<platform::RealClock>());
  const char* display = std::getenv("DISPLAY");
  const bool on_display = display && *display;
  if (!on_display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const fs::path dir = fs::temp_directory_path() / ("qvnanl-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string tty = (dir / "tty").string(), plan = (dir / "plan.txt").string();
  std::ofstream(plan) << comb_plan(samples);

  std::printf("qvnanl sweep of %ld samples (%ld columns): samples per second against the bound "
              "(goal >= 0.95, none wrong)\n\n",
              samples, samples + 1);

  std::printf("1. qvnsim on a pseudo-terminal, line timing (reply delay %d ms); framebuffer only\n",
              kReplyDelayMs);
  std::printf("%4s %9s %9s %9s | %9s %6s %6s\n", "rit", "pacing/s", "line/s", "bound/s", "pty/s", "ratio",
              "wrong");
  {
    Qvnsim sim(tty, {"--band", plan, "--reply-delay", std::to_string(kReplyDelayMs)});
    if (!sim.running()) std::printf("qvnsim did not start (%s)\n", Qvnsim::qvnsim_path().c_str());
    platform::set_graphics_backend(std::make_unique<platform::FramebufferOnly>());
    platform::set_keyboard(std::make_unique<QuietKeyboard>(0, 0));
    for (int rit : {1, 3, 7}) {
      use_port(tty);
      const double pacing = 1000.0 / pacing_ms(rit), line = 1000.0 / line_ms(rit);
      const double bound = std::min(pacing, line);
      const Sweep s = sweep(rit, samples, true);
      const double rate = s.ms > 0 && s.ended ? s.columns * 1000.0 / s.ms : 0;
      std::printf("%4d %9.2f %9.2f %9.2f | %9.2f %6.3f %6d\n", rit, pacing, line, bound, rate, rate / bound,
                  s.wrong);
    }
  }

  std::printf("\n2. in-process simulator without line time, against the pacing bound; window: %s\n",
              on_display ? "on the display" : "SDL off-screen driver");
  std::printf("%4s %9s | %9s %6s | %9s %6s | %11s %6s\n", "rit", "bound/s", "buffer/s", "ratio", "window/s",
              "ratio", "win+idle5/s", "ratio");
  for (int rit : {1}) {
    const double bound = 1000.0 / pacing_ms(rit);
    auto rate = [&](std::unique_ptr<platform::GraphicsBackend> backend, int idle_ms) {
      platform::set_graphics_backend(std::move(backend));
      platform::set_keyboard(std::make_unique<QuietKeyboard>(idle_ms, 0));
      sim::SimOptions opt;
      opt.receiver.fixed_level = 'H';
      opt.line_time = false;
      opt.log_capacity = 0;
      sim::install_sim(0, opt);
      const Sweep s = sweep(rit, samples, false);
      return s.ms > 0 && s.ended ? s.columns * 1000.0 / s.ms : 0;
    };
    const double buffer = rate(std::make_unique<platform::FramebufferOnly>(), 0);
    const double window = rate(platform::make_window_backend(true), 0);
    const double idle = rate(platform::make_window_backend(true), 5);
    std::printf("%4d %9.2f | %9.2f %6.3f | ", rit, bound, buffer, buffer / bound);
    if (window > 0) std::printf("%9.2f %6.3f | %11.2f %6.3f\n", window, window / bound, idle, idle / bound);
    else std::printf("%9s %6s | %11s %6s\n", "no SDL", "-", "no SDL", "-");
  }

  std::printf("\n3. ESC typed 1 s into a sweep: ms until the sweep has ended (goal <= 200)\n");
  std::printf("%4s %9s %9s\n", "rit", "flood", "silent");
  platform::set_graphics_backend(std::make_unique<platform::FramebufferOnly>());
  for (int rit : {1, 7}) {
    double flood = -1, silent = -1;
    {
      Flood f;
      if (!f.slave().empty()) {
        use_port(f.slave());
        flood = esc_ms(rit, samples);
      }
    }
    {
      Qvnsim sim(tty, {"--fault", "silent"});
      if (sim.running()) {
        use_port(tty);
        silent = esc_ms(rit, samples);
      }
    }
    std::printf("%4d %9.0f %9.0f\n", rit, flood, silent);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
