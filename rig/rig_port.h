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
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

using RadioFactory = std::function<std::unique_ptr<Radio>()>;

class RigPort : public platform::SerialPort {
 public:
  // `radio` is the radio the name stands for; null with `bad_name` when the name is malformed.
  RigPort(int port, std::string device, std::unique_ptr<Radio> radio, std::string bad_name = {});
  ~RigPort() override;
  RigPort(const RigPort&) = delete;
  RigPort& operator=(const RigPort&) = delete;

  // Opens the radio (again); the line parameters are the radio's own, not the byte's.
  bool init(uint8_t params) override;
  void write_data(uint8_t b) override;
  void write_modem(uint8_t) override {}
  int16_t read_data() override;
  std::string error() const override;
  std::string line_error() const override;
  bool line_broken() const override;

 private:
  enum class Line { unopened, up, down };
  // What the program last asked to listen to: a tuning, or an invalid string with its text.
  struct Channel {
    std::optional<Tuning> tuning;
    std::string bad;
  };

  void work();
  void take_message(const std::string& msg);
  void answer(int16_t v, uint64_t channel);
  void lose(const std::string& reason);
  void set_channel_text(const std::string& text, bool refused);
  void open_radio(std::unique_lock<std::mutex>& lk, bool for_init);
  bool worker_ready() const;
  std::string open_text(const std::string& reason) const;

  const int port_;
  const std::string device_;
  const std::string bad_name_;
  std::unique_ptr<Radio> radio_;

  mutable std::mutex mu_;
  std::condition_variable work_cv_;   // the worker waits for work
  std::condition_variable reply_cv_;  // the program waits for a reply or an open
  bool stop_ = false;

  // Written by the program's thread.
  std::string msg_;
  bool overlong_ = false;
  uint64_t writes_ = 0;         // data bytes written so far
  uint64_t asked_ = 0;          // writes_ at the CR of the last level request
  uint64_t level_request_ = 0;  // the request the worker has still to take (0: none)
  Channel channel_;
  uint64_t channel_gen_ = 0;
  uint64_t open_request_ = 0;

  // Written by the worker.
  Line line_ = Line::unopened;
  std::string line_text_;     // why the line is down
  std::string open_error_;    // why the last open for init failed
  std::string channel_text_;  // why the current channel gets no level (or its last reading)
  bool channel_refused_ = false;  // the radio refused the channel itself: no reading is tried
  uint64_t channel_done_ = 0;
  bool retune_ = false;  // opened again: the radio must be told the channel once more
  uint64_t open_done_ = 0;
  bool open_ok_ = false;
  std::chrono::steady_clock::time_point next_try_;
  int16_t reply_ = platform::kNoReply;
  uint64_t reply_for_ = 0;  // writes_ value the reply answers

  std::thread worker_;
};

// The backend for device names "hamlib:..." and "rigctld:..." (device_name.h).
std::unique_ptr<platform::SerialPort> make_rig_port(int port, const std::string& device);

}  // namespace radio
