// The device names of radios driven through Hamlib, as QVN_COM1 / QVN_COM2 give them:
//   hamlib:MODEL               a rig that needs no port (1: Hamlib's dummy rig)
//   hamlib:MODEL:PATH[@BAUD]   a rig on a serial device (or a network address) at BAUD bit/s
//   rigctld:HOST:PORT          a running rigctld, through Hamlib's network rig (model 2)
// MODEL is Hamlib's model number (`rigctl -l` lists them).
#pragma once
#include <string>

namespace radio {

inline constexpr const char* kHamlibPrefix = "hamlib:";
inline constexpr const char* kRigctldPrefix = "rigctld:";
inline constexpr int kNetworkModel = 2;  // Hamlib's client of rigctld

struct RigAddress {
  int model = 0;
  std::string path;  // "" for a rig without a port; "HOST:PORT" for rigctld
  int baud = 0;      // 0: the rig's own default
};

// The address a device name stands for; false with the reason in `why` (plain Italian words,
// without the name) when the name is malformed.
bool parse_device_name(const std::string& name, RigAddress& out, std::string& why);

}  // namespace radio
