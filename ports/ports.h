// The composition root of the serial ports: tells platform which port backends exist beside
// its termios devices. Every program that opens a port calls it first in main().
#pragma once

namespace ports {
void register_backends();
}
