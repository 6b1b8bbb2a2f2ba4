// Real start-up: kept apart so test programs never link the terminal backends.
#include <cstdlib>

#include "platform/clock/clock.h"
#include "platform/platform.h"
#include "platform/real_backends.h"

namespace platform {

void init_real() {
  set_clock(std::make_unique<RealClock>());
  set_display(make_terminal_display());
  set_keyboard(make_terminal_keyboard());
  set_speaker(make_real_speaker());
  set_audio(make_sdl_audio());
  set_runner(make_real_runner());
  set_serial_factory(make_device_serial_factory());
  install_signal_handlers();
  // A return from main or an exit anywhere leaves the terminal as the shell had it.
  std::atexit(shutdown);
}

}  // namespace platform
