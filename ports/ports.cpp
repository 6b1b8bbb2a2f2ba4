#include "ports/ports.h"

#include <memory>

#include "platform/clock.h"
#include "platform/serial.h"
#include "sim/sim_port.h"

namespace ports {

void register_backends() {
  // QVN_COMx=sim: the simulated receiver in-process, on the program's clock.
  platform::register_serial_backend("sim", [](int, const std::string&) {
    return std::make_unique<sim::SimPort>([] { return platform::clock().now_ms(); });
  });
}

}  // namespace ports
