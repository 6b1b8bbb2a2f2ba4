// Test start-up and the program-end path shared by both backends.
#include "platform/platform.h"

#include <cstdlib>

#include "platform/audio/audio.h"
#include "platform/clock/clock.h"
#include "platform/process/commands.h"
#include "platform/terminal/display.h"
#include "platform/files/files.h"
#include "platform/graphics/graphics.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "platform/serial/serial.h"
#include "platform/sound/speaker.h"
#include "platform/files/test_files.h"

namespace platform {
namespace {
bool g_testing = false;
}

// Each call installs fresh backends, so nothing recorded or scripted in the previous ones carries
// over to the next test. The testing flag stays set from then on.
void init_test() {
  g_testing = true;
  screen().reset();
  set_clock(std::make_unique<VirtualClock>());
  set_keyboard(std::make_unique<ScriptedKeyboard>());
  set_speaker(std::make_unique<RecordingSpeaker>());
  set_audio(std::make_unique<RecordingAudio>());
  set_display(std::make_unique<NullDisplay>());
  set_runner(std::make_unique<RecordingRunner>());
  set_file_system(std::make_unique<TestFileSystem>());
  set_serial_factory(nullptr);
  set_key_pump(nullptr);
  set_graphics_backend(std::make_unique<FramebufferOnly>());
}

bool testing() { return g_testing; }

void shutdown() {
  display().shutdown();
  close_serial_ports();
}

void exit_program(int code) {
  // Thrown before any clean-up, so the temporary files and the backends are left as they were for
  // the test to inspect.
  if (g_testing) throw ProgramExit{code};
  remove_temporary_files();
  shutdown();
  // std::exit does not unwind the stack, so destructors of the callers' locals do not run. It does
  // run the atexit handlers, so shutdown() comes a second time after init_real().
  std::exit(code);
}

}  // namespace platform
