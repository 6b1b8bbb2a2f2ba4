// The UART stand-in. Ports are 0 (COM_1, registers 0x3F8/0x3FC) and 1 (COM_2, 0x2F8/0x2FC);
// each maps to a device named by QVN_COM1 / QVN_COM2 (defaults /dev/ttyS0, /dev/ttyS1). Names
// claimed by a registered backend ("sim", ...) are made by it; any other is a termios device.
// A port moves bytes and says the line's state; how long a reply may take is the caller's (the
// receiver link's): a read waits until the time it is given on the platform clock.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class BandMeter;  // platform/serial/band_meter.h

// What a read of the data register gives when no byte arrived after the last byte written
// by the time the read was told to wait for: neither a byte, nor -1 (callers use -1 for ESC).
inline constexpr int16_t kNoReply = 0x100;
// How long inp() waits for a reply: two characters at 4800 bit/s 8N2 and 40 ms for the receiver.
inline constexpr int kRegisterWindowUs = 44583;

// One serial line as bytes and modem lines; knows nothing of the receiver's protocol.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // BIOS initialisation with the line-parameter byte (0xC7 = 4800 bit/s, 8N2); (re)opens the
  // device. Returns false when it could not be opened; error() then says why.
  virtual bool init(uint8_t params) = 0;
  // Sends one byte; waits first while the line still sends the previous one; never drops it.
  // Input that arrived before this byte is discarded.
  virtual void write_data(uint8_t b) = 0;
  // Modem control register: bit 0 DTR, bit 1 RTS.
  virtual void write_modem(uint8_t v) = 0;
  // The newest byte that arrived after the last byte written, waiting for the first one until
  // `until_us` on the platform clock (a time gone: not at all); kNoReply when none came by then
  // (always while the line is broken). A port whose replies come from a worker of its own may
  // wait past `until_us`, within a window of its own. One call reads a bounded amount.
  virtual int16_t read_data(uint64_t until_us) = 0;
  virtual std::string error() const { return {}; }
  // "" while the line works; else the broken-line text for the message line. A broken line
  // opens itself again (about once a second) once the device is back.
  virtual std::string line_error() const { return {}; }
  // Whether line_error() is a broken line. A backend may also say on the message line why the
  // device refused the current channel while the line works: then its replies are believed.
  virtual bool line_broken() const { return !line_error().empty(); }
  // The port's measurement of many channels at once, or null: most ports hear one at a time.
  virtual BandMeter* band_meter() { return nullptr; }
  // Whether the far end reads the bytes at the line's pace and needs the link's pacing delay
  // before each; a port that takes whole messages (a radio through a library) does not.
  virtual bool paced() const { return true; }
  // The line's time for one character, 0 for a port without one: the link schedules no data
  // byte before the line has sent the previous one.
  virtual int64_t line_char_ns() const { return 0; }
};

// Decoded BIOS line-parameter byte.
struct LineParams {
  int baud;       // bits 7-5: 110 150 300 600 1200 2400 4800 9600
  char parity;    // 'N', 'O', 'E'
  int stop_bits;  // 1 or 2
  int data_bits;  // 7 or 8 (5 and 6 on bit patterns 00 and 01)
};
LineParams decode_line_params(uint8_t params);
// The line's time for one character with these parameters (start, data, parity, stop bits).
int64_t char_time_ns(uint8_t params);

// Device names a backend claims: a prefix ending in ':' claims every name that starts with it
// (the longest such prefix wins), any other prefix is one exact name ("sim"). Names no backend
// claims are termios devices.
using SerialBackend = std::function<std::unique_ptr<SerialPort>(int port, const std::string& device)>;
void register_serial_backend(const std::string& prefix, SerialBackend make);
// The backend that claims `device`, or null.
const SerialBackend* serial_backend_for(const std::string& device);

// Makes the backend for a port from its device name (QVN_COM1/QVN_COM2 or default).
// Real start-up installs the device factory (registered backends, then termios); the test
// start-up none, so ports stay silent unless a test installs one.
using SerialFactory = SerialBackend;
void set_serial_factory(SerialFactory f);
// Replaces the backend of one port directly (tests).
void set_serial_port(int port, std::unique_ptr<SerialPort> p);
SerialPort& serial_port(int port);
// The device name a port uses: the environment variable or its default.
std::string serial_device_name(int port);

// Port-level services as on the PC.
// BIOS serial init (function 0) of port 0 or 1; returns the error text ("" when fine).
std::string bios_serial_init(int port, uint8_t params);
// I/O port access for the UART addresses; other addresses are ignored.
void outp(uint16_t addr, uint8_t value);
int16_t inp(uint16_t addr);  // data register, waiting kRegisterWindowUs: 0..255 or kNoReply;
                             // other addresses 0xFF
// Ends both ports' backends (their workers and devices) while the program still runs: a
// device library's own tables are gone once the program's static objects are destroyed.
void close_serial_ports();
// The port's line_error(): "" while its line works.
std::string serial_line_error(int port);
// The port's line_broken().
bool serial_line_broken(int port);
// The port's band_meter(): null unless its device hears many channels at once.
BandMeter* serial_band_meter(int port);

}  // namespace platform
