// Samples per second of an analyzer sweep on the real clock against the pacing bound: every
// byte of an exchange waits `rit` ms, so a step whose settling requests bring a level
// costs (14 + 4 * (rit_ - 1)) * rit ms and nothing else should add to it. The receiver is the
// in-process simulator answering a level to every request. Side by side: the plot on the
// framebuffer alone (the baseline), in an SDL window (on the display when DISPLAY is set,
// else on SDL's off-screen driver: drawing and showing frames), and with a 5 ms sleep at
// every empty look at the keyboard, as the terminal keyboard does when nothing was typed.
//   bench_anl_rate [samples]     (default 100; 100 to 600)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "qvnanl/anl.h"
#include "sim/sim_port.h"

namespace {

// Nothing is ever typed; `idle_ms` is slept at every look, as an idle terminal keyboard does.
class QuietKeyboard : public platform::Keyboard {
 public:
  explicit QuietKeyboard(int idle_ms) : idle_ms_(idle_ms) {}
  bool key_waiting() override {
    if (idle_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms_));
    return false;
  }
  uint16_t read_key() override { return platform::key::Esc; }

 private:
  int idle_ms_;
};

// Samples per second of one sweep; 0 when the graphics screen could not be opened.
double sweep_rate(std::unique_ptr<platform::GraphicsBackend> backend, int rit, long samples, int idle_ms) {
  using namespace qvnanl;
  platform::set_graphics_backend(std::move(backend));
  platform::set_keyboard(std::make_unique<QuietKeyboard>(idle_ms));
  sim::SimOptions opt;
  opt.receiver.fixed_level = 'H';
  sim::install_sim(0, opt);

  anl_reset();
  rs232.rit = static_cast<int16_t>(rit);
  Attenuatore[0] = 'T';
  Modo[0] = 'N';
  freq_int = 1450000;
  step_int = 250;
  num_camp = samples;
  freq_int2 = freq_int + num_camp * step_int;
  rig_freq();
  if (set_grafica() != 1) return 0;
  anl_schermo(static_cast<int>(num_camp), 288, 18);

  int x = 0;
  bool fine = false;
  const uint64_t start = platform::now_ms();
  anl_passata(x, 1, std::max(rit, 2), 0, fine);
  const uint64_t ms = platform::now_ms() - start;
  platform::graphics().close();
  return ms > 0 && fine ? x * 1000.0 / static_cast<double>(ms) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long samples = argc > 1 ? std::clamp(std::atol(argv[1]), 100L, 600L) : 100;
  platform::init_test();
  platform::set_clock(std::make_unique<platform::RealClock>());
  const char* display = std::getenv("DISPLAY");
  const bool on_display = display && *display;
  if (!on_display) setenv("SDL_VIDEODRIVER", "offscreen", 1);

  std::printf("qvnanl sweep of %ld samples: samples per second against the pacing bound (goal >= 0.95)\n"
              "window: %s\n",
              samples, on_display ? "on the display" : "SDL off-screen driver");
  std::printf("%4s %9s | %9s %6s | %9s %6s | %9s %6s\n", "rit", "bound/s", "buffer/s", "ratio",
              "window/s", "ratio", "idle5/s", "ratio");
  for (int rit : {1, 2, 5, 10}) {
    const int rit_ = std::max(rit, 2);
    const double bound = 1000.0 / ((14.0 + 4.0 * (rit_ - 1)) * rit);
    const double buffer = sweep_rate(std::make_unique<platform::FramebufferOnly>(), rit, samples, 0);
    const double window = sweep_rate(platform::make_window_backend(true), rit, samples, 0);
    const double idle = sweep_rate(std::make_unique<platform::FramebufferOnly>(), rit, samples, 5);
    std::printf("%4d %9.2f | %9.2f %6.3f | ", rit, bound, buffer, buffer / bound);
    if (window > 0) std::printf("%9.2f %6.3f | ", window, window / bound);
    else std::printf("%9s %6s | ", "no SDL", "-");
    std::printf("%9.2f %6.3f\n", idle, idle / bound);
  }
  return 0;
}
