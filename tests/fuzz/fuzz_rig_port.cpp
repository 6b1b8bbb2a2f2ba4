// libFuzzer target: any bytes as what a program writes to a radio's port (hamlib:), and any
// text as a radio's device name. Never a crash; only a well-formed command string in range
// reaches the radio as a tuning.
#include <cstdint>
#include <memory>
#include <string>

#include "common/command_string.h"
#include "rig/device_name.h"
#include "rig/rig_port.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

class Radio : public radio::Radio {
 public:
  radio::Outcome open() override { return {}; }
  void close() override {}
  radio::Outcome tune(const radio::Tuning& t) override {
    CHECK(cmdstring::in_range(t.count) && cmdstring::is_mode(t.mode));
    return {};
  }
  radio::Outcome level(char& reply) override {
    reply = 'E';
    return {};
  }
  radio::Outcome keep(const radio::Tuning&) override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  radio::RigAddress address;
  std::string why;
  if (radio::parse_device_name(bytes, address, why)) CHECK(address.model > 0 && why.empty());
  else CHECK(!why.empty());

  radio::RigPort port(0, "hamlib:1", std::make_unique<Radio>());
  CHECK(port.init(0xC7));
  for (unsigned char b : bytes) port.write_data(b);
  if (auto t = radio::parse_tuning(bytes.substr(0, cmdstring::kLength)))
    CHECK(cmdstring::format(t->attenuator ? 'R' : 'T', t->count, t->mode) == bytes.substr(0, 12));
  return 0;
}
