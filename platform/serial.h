// The UART stand-in. Ports are 0 (COM_1, registers 0x3F8/0x3FC) and 1 (COM_2, 0x2F8/0x2FC);
// each maps to a device named by QVN_COM1 / QVN_COM2 (defaults /dev/ttyS0, /dev/ttyS1;
// "sim" selects the built-in simulated receiver). The data register keeps the last byte
// received: a read returns the newest byte, or the previous one again.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// One serial line as bytes and modem lines; knows nothing of the receiver's protocol.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // BIOS initialisation with the line-parameter byte (0xC7 = 4800 bit/s, 8N2).
  // Returns false when the device could not be opened; error() then says why.
  virtual bool init(uint8_t params) = 0;
  virtual void write_data(uint8_t b) = 0;
  // Modem control register: bit 0 DTR, bit 1 RTS.
  virtual void write_modem(uint8_t v) = 0;
  // The data register: newest received byte, else the last one again.
  virtual uint8_t read_data() = 0;
  virtual std::string error() const { return {}; }
};

// Decoded BIOS line-parameter byte.
struct LineParams {
  int baud;       // bits 7-5: 110 150 300 600 1200 2400 4800 9600
  char parity;    // 'N', 'O', 'E'
  int stop_bits;  // 1 or 2
  int data_bits;  // 7 or 8 (5 and 6 on bit patterns 00 and 01)
};
LineParams decode_line_params(uint8_t params);

// Makes the backend for a port from its device name (QVN_COM1/QVN_COM2 or default).
// The default factory opens termios devices and "sim"; tests install their own.
using SerialFactory = std::function<std::unique_ptr<SerialPort>(int port, const std::string& device)>;
void set_serial_factory(SerialFactory f);
// Replaces the backend of one port directly (tests).
void set_serial_port(int port, std::unique_ptr<SerialPort> p);
SerialPort& serial_port(int port);
// The device name a port uses: the environment variable or its default.
std::string serial_device_name(int port);

// Port-level services as on the PC.
// BIOS serial init (function 0) of port 0 or 1; returns the error text ("" when fine).
std::string bios_serial_init(int port, uint8_t params);
// I/O port access for the UART addresses; other addresses are ignored (reads give 0xFF).
void outp(uint16_t addr, uint8_t value);
uint8_t inp(uint16_t addr);

}  // namespace platform
