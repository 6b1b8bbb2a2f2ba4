// UART register decoding, the backend registry and the per-port backends.
#include "platform/serial/serial.h"

#include <array>
#include <cstdlib>
#include <map>

#include "platform/clock/clock.h"

namespace platform {
namespace {

// A port whose device is missing: sends nothing anywhere, never answers.
class SilentPort : public SerialPort {
 public:
  // Success here makes bios_serial_init() return an empty error text even though nothing is
  // connected.
  bool init(uint8_t) override { return true; }
  void write_data(uint8_t) override {}
  void write_modem(uint8_t) override {}
  // Returns at once, without waiting for the deadline it is given.
  int16_t read_data(uint64_t) override { return kNoReply; }
};

// The map is built on the first call, so a backend can register even while static objects are
// still being initialised.
std::map<std::string, SerialBackend>& backends() {
  static std::map<std::string, SerialBackend> b;
  return b;
}

SerialFactory g_factory;
std::array<std::unique_ptr<SerialPort>, 2> g_ports;

struct Uart {
  uint16_t data, modem;
};
constexpr Uart kUarts[2] = {{0x3F8, 0x3FC}, {0x2F8, 0x2FC}};

}  // namespace

LineParams decode_line_params(uint8_t p) {
  static const int bauds[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
  LineParams lp;
  lp.baud = bauds[(p >> 5) & 7];
  int par = (p >> 3) & 3;
  // Parity codes 0 and 2 both mean none.
  lp.parity = par == 1 ? 'O' : par == 3 ? 'E' : 'N';
  lp.stop_bits = (p & 4) ? 2 : 1;
  lp.data_bits = 5 + (p & 3);
  return lp;
}

int64_t char_time_ns(uint8_t params) {
  LineParams lp = decode_line_params(params);
  int bits = 1 + lp.data_bits + (lp.parity != 'N') + lp.stop_bits;
  // For 0xC7 this is 1 + 8 + 0 + 2 = 11 bits at 4800 bit/s, so 2291666 ns, rounded down.
  return bits * 1000000000LL / lp.baud;
}

void register_serial_backend(const std::string& prefix, SerialBackend make) {
  backends()[prefix] = std::move(make);
}

const SerialBackend* serial_backend_for(const std::string& device) {
  const SerialBackend* found = nullptr;
  size_t longest = 0;
  for (const auto& [prefix, make] : backends()) {
    const bool claims = prefix.ends_with(':') ? device.starts_with(prefix) : device == prefix;
    // With "a:" and "a:b:" registered, the device "a:b:1" goes to "a:b:".
    if (claims && prefix.size() >= longest) {
      found = &make;
      longest = prefix.size();
    }
  }
  return found;
}

void set_serial_factory(SerialFactory f) {
  // Existing backends are dropped so that the next serial_port() call builds them with the new
  // factory.
  g_factory = std::move(f);
  g_ports[0].reset();
  g_ports[1].reset();
}

// The factory stays installed, so any later access to a port builds a backend again.
void close_serial_ports() {
  g_ports[0].reset();
  g_ports[1].reset();
}

void set_serial_port(int port, std::unique_ptr<SerialPort> p) { g_ports[port & 1] = std::move(p); }

std::string serial_device_name(int port) {
  const char* v = std::getenv(port == 0 ? "QVN_COM1" : "QVN_COM2");
  // A variable set to an empty string counts as unset.
  if (v && *v) return v;
  return port == 0 ? "/dev/ttyS0" : "/dev/ttyS1";
}

// Builds the backend on first use and keeps it, so a later change of the environment variable has
// no effect until the port is reset. The reference is valid only until the port is replaced or
// closed.
SerialPort& serial_port(int port) {
  auto& p = g_ports[port & 1];
  if (!p) {
    if (g_factory) p = g_factory(port & 1, serial_device_name(port & 1));
    if (!p) p = std::make_unique<SilentPort>();
  }
  return *p;
}

std::string bios_serial_init(int port, uint8_t params) {
  SerialPort& p = serial_port(port);
  if (p.init(params)) return {};
  return p.error();
}

void outp(uint16_t addr, uint8_t value) {
  for (int i = 0; i < 2; ++i) {
    if (addr == kUarts[i].data) serial_port(i).write_data(value);
    if (addr == kUarts[i].modem) serial_port(i).write_modem(value);
  }
}

// The read takes an absolute deadline, hence the window added to the current time. Modem registers
// are write-only here and read as 0xFF.
int16_t inp(uint16_t addr) {
  for (int i = 0; i < 2; ++i)
    if (addr == kUarts[i].data) return serial_port(i).read_data(clock().now_us() + kRegisterWindowUs);
  return 0xFF;
}

std::string serial_line_error(int port) { return serial_port(port).line_error(); }

bool serial_line_broken(int port) { return serial_port(port).line_broken(); }

BandMeter* serial_band_meter(int port) { return serial_port(port).band_meter(); }

}  // namespace platform
