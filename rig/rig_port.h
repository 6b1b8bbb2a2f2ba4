// A serial port whose far end is a radio driven through Hamlib. The bytes the programs write
// are read as the receiver reads them: a message ends with CR (line feeds are dropped); a
// 12-character command string tunes, "Y" asks for the level, anything else is ignored.
// Hamlib's calls block for as long as the radio takes, so one worker thread per port makes
// them; the program's thread only hands over the newest tuning and the level request.
//
// Reply window: a level request's answer is the byte read after it, waited for at most
// kReplyWindowMs (a rig on a serial line needs some tens of ms a command: the tuning that
// precedes a request and the reading itself fit). A reading answers only the newest request
// and only on the channel it was taken on: once another tuning is sent it is dropped. A channel
// the radio refuses (frequency or mode it cannot receive, an invalid command string) is not
// measured: its requests answer "%" at once, so a scan stores nothing there and goes on, and
// row 25 says why until the next tuning (the line is not broken).
// A radio that stops answering is a broken line: every read gives no reply, row 25 says why,
// and the worker opens it again about once a second until it answers.
// Every tuning is followed, once the channel's level request has been served (or at once when
// none waits), by a read-back of the radio's mode and attenuator, which are sent again where
// another program sharing the radio (or its front panel) changed them; a newer tuning takes
// the place of a read-back not yet made.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/serial/serial.h"
#include "rig/protocol.h"
#include "rig/radio.h"

namespace radio {

inline constexpr int kReplyWindowMs = 100;
inline constexpr int kOpenWaitMs = 5000;  // init waits this long for the open to end, then the
                                          // line counts as broken until it does
inline constexpr int kReopenMs = 1000;    // a broken line is tried again this often
inline constexpr int kStopWaitMs = 1000;  // the longest a port's end waits for the radio

using RadioFactory = std::function<std::unique_ptr<Radio>()>;

class RigPort : public platform::SerialPort {
 public:
  // `radio` is the radio the name stands for; null with `bad_name` when the name is malformed.
  RigPort(int port, std::string device, std::unique_ptr<Radio> radio, std::string bad_name = {});
  // Waits at most kStopWaitMs for a call in progress; a radio still busy then finishes its
  // call and closes on the worker, which outlives the port.
  ~RigPort() override;
  RigPort(const RigPort&) = delete;
  RigPort& operator=(const RigPort&) = delete;

  // Opens the radio (again); the line parameters are the radio's own, not the byte's.
  bool init(uint8_t params) override;
  void write_data(uint8_t b) override;
  void write_modem(uint8_t) override {}
  int16_t read_data(uint64_t until_us) override;  // waits within kReplyWindowMs, its own
  std::string error() const override;
  std::string line_error() const override;
  bool line_broken() const override;

 private:
  struct Core;  // everything the worker shares with the program's thread
  std::shared_ptr<Core> core_;
  std::thread worker_;
};

// The backend for device names "hamlib:..." and "rigctld:..." (device_name.h).
std::unique_ptr<platform::SerialPort> make_rig_port(int port, const std::string& device);

}  // namespace radio
