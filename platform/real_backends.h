// Constructors of the real backends, used by init_real only.
#pragma once
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/process/commands.h"
#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"
#include "platform/serial/serial.h"
#include "platform/sound/speaker.h"

namespace platform {

std::unique_ptr<Display> make_terminal_display();    // ncursesw renderer
std::unique_ptr<Keyboard> make_terminal_keyboard();  // ncursesw keys as BIOS codes
std::unique_ptr<Speaker> make_real_speaker();
std::unique_ptr<AudioOut> make_sdl_audio();          // SDL2's (without SDL2, one that says so)
std::unique_ptr<ProgramRunner> make_real_runner();   // fork/exec beside the executable
SerialFactory make_device_serial_factory();          // registered backends, then termios
std::unique_ptr<SerialPort> make_termios_port(int port, const std::string& device);
// INT, TERM and HUP restore the terminal and end the program.
void install_signal_handlers();

}  // namespace platform
