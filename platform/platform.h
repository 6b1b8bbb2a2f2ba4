// Start-up and shut-down of the platform layer, and the one way a program ends early.
#pragma once
#include <stdexcept>

namespace platform {

// Thrown by exit_program under the test backends, so a test sees the program end.
struct ProgramExit {
  int code;
};

// Real backends: the terminal (ncursesw), the real clock, keyboard, speaker and serial
// devices, fork/exec for programs; INT, TERM and HUP restore the terminal and end the program.
void init_real();
// Test backends with defaults (scripted keyboard with no keys, virtual clock, recording
// speaker, null colour display, recording runner); tests replace what they need.
void init_test();
// Restores the terminal and ends the serial ports' backends; safe to call more than once.
void shutdown();
// Ends the program: restores the terminal and exits; under the test backends throws
// ProgramExit.
[[noreturn]] void exit_program(int code);
bool testing();

}  // namespace platform
