// Samples per second of an analyzer sweep (100 samples from 145 MHz by 25 kHz) on the real
// clock against its bounds, and how soon ESC ends it. Three parts, each side by side with its
// bounds in the same run:
//  1. through qvnsim on a pseudo-terminal with its line timing (4800 bit/s 8N2, one byte in
//     2.29 ms, a reply 3 ms after the request) at delay 1, 3 and 7, against both bounds of a
//     step (bench/support/bounds.h: a tuning and max(rit, 2) - 1 level requests): the slower of
//     the pacing and the line, and the exact sequence of waits and bytes. The band plan gives
//     every sample a level of its own, so a level read for another sample is counted as wrong.
//  2. the in-process simulator without line time at delay 1 against the pacing bound: the plot
//     on the framebuffer alone, in the SDL window (on the display when DISPLAY is set, else on
//     SDL's off-screen driver), and in the window with a keyboard whose every look sleeps 5 ms.
//  3. ESC typed 1 s into a sweep over a pty that floods bytes and over a silent qvnsim: the ms
//     until the sweep has ended (goal <= 200).
//   bench_anl_rate [samples]     (default 100; 100 to 600)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bounds.h"
#include "platform/clock/clock.h"
#include "platform/graphics/graphics.h"
#include "platform/terminal/keyboard.h"
#include "platform/platform.h"
#include "platform/real_backends.h"
#include "platform/serial/serial.h"
#include "qvnanl/anl.h"
#include "sim/sim_port.h"
#include "tests/support/receiver_ways.h"
#include "tests/support/test_env.h"

namespace {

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
std::vector<sim::Emitter> comb_plan(long samples) {
  std::vector<sim::Emitter> plan;
  for (long k = 0; k <= samples; ++k)
    plan.push_back({static_cast<int32_t>(kStart + k * kStep), 'N', 12000, static_cast<int>(k % 16)});
  return plan;
}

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

void use_port(const std::string& device) {
  platform::set_serial_port(0, platform::make_termios_port(0, device));
}

// ms from ESC (typed 1 s into the sweep) until the sweep has ended.
double esc_ms(int rit, long samples) {
  const uint64_t esc_at = platform::now_ms() + 1000;
  platform::set_keyboard(std::make_unique<QuietKeyboard>(0, esc_at));
  sweep(rit, samples, false);
  return static_cast<double>(platform::now_ms()) - static_cast<double>(esc_at);
}

// The receiver `rx` on a pseudo-terminal (qvnsim, or a device that floods) as port 0.
std::unique_ptr<ways::ReceiverWay> on_pty(ways::Receiver rx) {
  auto way = std::make_unique<ways::ReceiverWay>(ways::Way::pty, std::move(rx));
  if (!way->problem().empty()) {
    std::printf("qvnsim: %s\n", way->problem().c_str());
    return nullptr;
  }
  use_port(platform::serial_device_name(0));
  return way;
}

}  // namespace

int main(int argc, char** argv) {
  const long samples = argc > 1 ? std::clamp(std::atol(argv[1]), 100L, 600L) : 100;
  TestEnv env;
  platform::set_clock(std::make_unique<platform::RealClock>());
  const char* display = std::getenv("DISPLAY");
  const bool on_display = display && *display;
  if (!on_display) setenv("SDL_VIDEODRIVER", "offscreen", 1);

  std::printf("qvnanl sweep of %ld samples (%ld columns): samples per second against the bounds "
              "(goal >= 0.98 of the exact sequence, none wrong)\n\n",
              samples, samples + 1);

  std::printf("1. qvnsim on a pseudo-terminal, line timing (reply delay %d ms); framebuffer only\n",
              kReplyDelayMs);
  std::printf("%4s %9s %8s %9s %9s | %9s %9s %8s %6s\n", "rit", "pacing/s", "line/s", "slower/s", "exact/s",
              "pty/s", "/ slower", "/ exact", "wrong");
  platform::set_graphics_backend(std::make_unique<platform::FramebufferOnly>());
  platform::set_keyboard(std::make_unique<QuietKeyboard>(0, 0));
  for (int rit : {1, 3, 7}) {
    auto way = on_pty({comb_plan(samples), {}, kReplyDelayMs, false});
    if (!way) return 1;
    const bench::Bounds b = bench::analyzer_step_bounds(rit, kReplyDelayMs);
    const Sweep s = sweep(rit, samples, true);
    const double rate = s.ms > 0 && s.ended ? s.columns * 1000.0 / s.ms : 0;
    const double slower = 1000 / b.slower_ms(), exact = 1000 / b.exact_ms;
    std::printf("%4d %9.2f %8.2f %9.2f %9.2f | %9.2f %9.3f %8.3f %6d\n", rit, 1000 / b.pacing_ms,
                1000 / b.line_ms, slower, exact, rate, rate / slower, rate / exact, s.wrong);
  }

  std::printf("\n2. in-process simulator without line time, against the pacing bound; window: %s\n",
              on_display ? "on the display" : "SDL off-screen driver");
  std::printf("%4s %9s | %9s %6s | %9s %6s | %11s %6s\n", "rit", "bound/s", "buffer/s", "ratio", "window/s",
              "ratio", "win+idle5/s", "ratio");
  for (int rit : {1}) {
    const double bound = 1000.0 / bench::analyzer_step_bounds(rit, 0).pacing_ms;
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
    if (auto way = on_pty({{}, {}, kReplyDelayMs, true})) flood = esc_ms(rit, samples);
    ways::Receiver quiet;
    quiet.faults.silent = true;
    if (auto way = on_pty(quiet)) silent = esc_ms(rit, samples);
    std::printf("%4d %9.0f %9.0f\n", rit, flood, silent);
  }
  return 0;
}
