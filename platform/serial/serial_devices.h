// Serial devices on Linux: termios setup from the BIOS line-parameter byte, the one-line open
// error for the message line, and a raw byte line on which the simulator program serves.
#pragma once
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace platform {

// Raw mode, no flow control, CLOCAL, the speed and framing of `params`, reads that never
// block; pending input and output are dropped. Returns false with errno set when the
// descriptor is not a terminal or refuses the settings.
bool configure_line(int fd, uint8_t params);

// What a device path leads to, found without touching the device (stat and lstat only): the
// name as a directory entry and the device behind it. A line that opens itself again after it
// broke takes only its own device, or a new one behind a name made anew (a link re-pointed by
// a restarted simulator, a device node created again): behind a name left as it was, another
// device is someone else's line that got the old one's number, and so is another
// pseudo-terminal under its own /dev/pts name.
class DeviceIdentity {
 public:
  // The identity of `path` now; unknown when it cannot be looked at.
  static DeviceIdentity of(const std::string& path);
  bool known() const { return known_; }
  // Whether a line that was this one may take `now` for its own device again. Anything may be
  // taken after an unknown identity; nothing unknown is taken after a known one.
  bool admits(const DeviceIdentity& now) const;
  // Whether the descriptor `fd` is open on this identity's device.
  bool is_open_on(int fd) const;

 private:
  bool known_ = false;
  struct Entry {
    unsigned long dev = 0, ino = 0, rdev = 0;
    long ctime_s = 0, ctime_ns = 0;
    unsigned mode = 0;
    bool operator==(const Entry&) const = default;
  };
  Entry name_, device_;
};
// A device held open, never configured, read or written, so that its number cannot be handed
// to another program while a library that opens the path itself (Hamlib) uses it, however
// often that library opens it again.
class DeviceHold {
 public:
  DeviceHold() = default;
  // Holds the device `id` says `path` leads to; holds nothing when the path now leads elsewhere.
  static DeviceHold of(const std::string& path, const DeviceIdentity& id);
  DeviceHold(DeviceHold&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  DeviceHold& operator=(DeviceHold&& o) noexcept;
  DeviceHold(const DeviceHold&) = delete;
  DeviceHold& operator=(const DeviceHold&) = delete;
  ~DeviceHold();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
// The text for a line that stays broken because its path now leads to another device.
std::string serial_elsewhere_error(int port, const std::string& device);

// Messages fit the message line: 78 columns.
inline constexpr size_t kMessageWidth = 78;
// `s` cut to `width` characters by leaving out its middle, shown as "...".
std::string shorten_middle(const std::string& s, size_t width);
// A message that names a device: the first form (the text before and after the device) in
// which the whole device fits, else the last with the device shortened in the middle to fit;
// the device is never left out.
struct DeviceForm {
  std::string before, after;
};
std::string device_message(const std::string& device, std::initializer_list<DeviceForm> forms);

// Why a device could not be opened or set up (errno `err`), in the operator's words.
std::string serial_open_reason(const std::string& device, int err);
// The message for a device of port 0/1 that could not be opened or set up (errno `err`).
std::string serial_open_error(int port, const std::string& device, int err);
// The message for a line that stopped working (errno `err`, 0 for a hang-up).
std::string serial_broken_error(int port, const std::string& device, int err);

// The simulator's side of a line: the master of a pseudo-terminal or a serial device.
class RawLine {
 public:
  // A pseudo-terminal in raw mode whose slave side stays open here, so clients can open and
  // close it at will; `slave` receives its name.
  static std::unique_ptr<RawLine> open_pty(std::string& slave, std::string& err);
  // A serial device set up with `params` (0xC7: 4800 bit/s, 8N2).
  static std::unique_ptr<RawLine> open_device(const std::string& path, uint8_t params,
                                              std::string& err);
  ~RawLine();
  RawLine(const RawLine&) = delete;
  RawLine& operator=(const RawLine&) = delete;

  // Waits up to timeout_ns (-1: no limit) for input, with the signal mask `during` in force
  // while it waits (null: the current one), so a caller that blocks its stop signals
  // elsewhere cannot miss one. Returns the bytes read, 0 on time-out or a signal, -1 when the
  // line is gone.
  int read(uint8_t* buf, size_t n, int64_t timeout_ns, const sigset_t* during = nullptr);
  // Sends without blocking; bytes the line cannot take now are dropped, as on a UART.
  void write(const uint8_t* buf, size_t n);

 private:
  RawLine(int fd, int keep) : fd_(fd), keep_(keep) {}
  int fd_;
  int keep_;  // the pty's slave side held open, or -1
};

}  // namespace platform
