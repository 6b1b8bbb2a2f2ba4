#include "ports/ports.h"

#include <memory>

#include "platform/clock/clock.h"
#include "platform/serial/serial.h"
#include "rig/device_name.h"
#include "rig/rig_port.h"
#include "sdr/sdr_port.h"
#include "sdr/settings.h"
#include "sim/sim_port.h"

namespace ports {

void register_backends() {
  // QVN_COMx=sim: the simulated receiver in-process, on the program's clock, keeping no
  // record of what it is sent.
  platform::register_serial_backend("sim", [](int, const std::string&) {
    sim::SimOptions opt;
    opt.log_capacity = 0;
    return std::make_unique<sim::SimPort>([] { return platform::clock().now_ms(); }, opt);
  });
  // QVN_COMx=hamlib:MODEL[:PATH[@BAUD]] or rigctld:HOST:PORT: a radio through Hamlib.
  for (const char* prefix : {radio::kHamlibPrefix, radio::kRigctldPrefix})
    platform::register_serial_backend(prefix, radio::make_rig_port);
  // QVN_COMx=sdr:ARGS: an SDR dongle through SoapySDR.
  platform::register_serial_backend(sdr::kPrefix, sdr::make_sdr_port);
}

}  // namespace ports
