#include "rig/rig_port.h"

#include <errno.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "common/message_framer.h"
#include "platform/serial/serial_devices.h"
#include "rig/device_name.h"
#include "rig/hamlib_radio.h"

namespace radio {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kMaxMessage = 12;  // longer messages are no command and are ignored whole
constexpr size_t kRowWidth = platform::kMessageWidth;

std::string variable(int port) { return port == 0 ? "QVN_COM1" : "QVN_COM2"; }

std::string fit(std::string s) {
  if (s.size() > kRowWidth) s.resize(kRowWidth);
  return s;
}

}  // namespace

// The port's state, shared with its worker so that a worker still inside a radio call when
// the port goes can finish it and end on its own.
struct RigPort::Core {
  enum class Line { unopened, up, down };
  // What the program last asked to listen to: a tuning, or an invalid string with its text.
  struct Channel {
    std::optional<Tuning> tuning;
    std::string bad;
  };

  Core(int port, std::string device, std::unique_ptr<Radio> radio, std::string bad_name)
      : port_(port), device_(std::move(device)), bad_name_(std::move(bad_name)), radio_(std::move(radio)) {
    RigAddress a;
    std::string why;
    if (parse_device_name(device_, a, why)) path_ = a.path;
  }

  bool init();
  void write_data(uint8_t b);
  int16_t read_data();
  std::string error() const;
  std::string line_error() const;
  bool line_broken() const;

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
  std::string path_;  // the rig's serial device, when it has one
  platform::DeviceIdentity identity_;  // what path_ led to at the last open (the worker's)
  platform::DeviceHold hold_;          // that device, while Hamlib may use it (the worker's)

  mutable std::mutex mu_;
  std::condition_variable work_cv_;   // the worker waits for work
  std::condition_variable reply_cv_;  // the program waits for a reply or an open
  std::condition_variable ended_cv_;  // the port's end waits for the worker
  bool stop_ = false;
  bool ended_ = false;  // the worker has closed the radio

  // Written by the program's thread.
  MessageFramer framer_{kMaxMessage};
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
  bool keep_due_ = false;  // the channel is tuned; its mode and attenuator are to be read back
  uint64_t open_done_ = 0;
  bool open_ok_ = false;
  std::chrono::steady_clock::time_point next_try_;
  int16_t reply_ = platform::kNoReply;
  uint64_t reply_for_ = 0;  // writes_ value the reply answers
};

RigPort::RigPort(int port, std::string device, std::unique_ptr<Radio> radio, std::string bad_name) {
  const bool has_radio = radio != nullptr;
  core_ = std::make_shared<Core>(port, std::move(device), std::move(radio), std::move(bad_name));
  if (has_radio) worker_ = std::thread([core = core_] { core->work(); });
}

RigPort::~RigPort() {
  if (!worker_.joinable()) return;
  std::unique_lock<std::mutex> lk(core_->mu_);
  core_->stop_ = true;
  core_->work_cv_.notify_all();
  const bool ended = core_->ended_cv_.wait_for(lk, std::chrono::milliseconds(kStopWaitMs),
                                               [&] { return core_->ended_; });
  lk.unlock();
  if (ended) worker_.join();
  else worker_.detach();
}

bool RigPort::init(uint8_t) { return core_->init(); }
void RigPort::write_data(uint8_t b) { core_->write_data(b); }
int16_t RigPort::read_data(uint64_t) { return core_->read_data(); }
std::string RigPort::error() const { return core_->error(); }
std::string RigPort::line_error() const { return core_->line_error(); }
bool RigPort::line_broken() const { return core_->line_broken(); }

std::string RigPort::Core::open_text(const std::string& reason) const {
  const std::string var = variable(port_);
  return platform::device_message(device_, {{"Radio non apribile (" + var + "=", "): " + reason},
                                            {var + "=", ": radio non apribile: " + reason}});
}

bool RigPort::Core::init() {
  std::unique_lock<std::mutex> lk(mu_);
  if (!radio_) {
    open_error_ = platform::device_message(device_, {{variable(port_) + "=", ": " + bad_name_}});
    return false;
  }
  const uint64_t mine = ++open_request_;
  work_cv_.notify_all();
  // A radio that takes longer keeps opening, and row 25 says so until the open ends.
  if (!reply_cv_.wait_for(lk, milliseconds(kOpenWaitMs), [&] { return open_done_ >= mine; })) {
    line_ = Line::down;
    line_text_ = open_text("nessuna risposta finora");
    return true;
  }
  return open_ok_;
}

void RigPort::Core::write_data(uint8_t b) {
  std::lock_guard<std::mutex> lk(mu_);
  ++writes_;
  if (std::optional<std::string> msg = framer_.take(b)) take_message(*msg);
}

void RigPort::Core::take_message(const std::string& msg) {
  if (msg == "Y") {
    asked_ = writes_;
    // A broken line answers nothing, now or when it is back.
    if (line_ == Line::up) level_request_ = writes_;
  } else if (msg.size() == kMaxMessage) {
    channel_ = Channel{parse_tuning(msg), {}};
    if (!channel_.tuning) channel_.bad = "Comando non valido per la radio: \"" + msg + "\"";
    ++channel_gen_;
  } else {
    return;
  }
  work_cv_.notify_all();
}

int16_t RigPort::Core::read_data() {
  std::unique_lock<std::mutex> lk(mu_);
  // The worker's word on this request ("no reply" included), or nothing can come: the line is
  // broken, or no request is waiting for its answer.
  auto settled = [&] { return reply_for_ == writes_ || line_ != Line::up || asked_ != writes_; };
  if (!settled()) reply_cv_.wait_for(lk, milliseconds(kReplyWindowMs), settled);
  return reply_for_ == writes_ ? reply_ : platform::kNoReply;
}

std::string RigPort::Core::error() const {
  std::lock_guard<std::mutex> lk(mu_);
  return open_error_;
}

bool RigPort::Core::line_broken() const {
  std::lock_guard<std::mutex> lk(mu_);
  return !radio_ || line_ == Line::down;
}

std::string RigPort::Core::line_error() const {
  std::lock_guard<std::mutex> lk(mu_);
  if (!radio_) return open_error_;
  if (line_ == Line::down) return line_text_;
  if (line_ == Line::up) return channel_text_;
  return {};
}

// Called by the worker with the lock held. A reading answers the newest level request if the
// program has sent nothing else since and the channel is still the one it was taken on: a
// rig slower than the reply window is then not asked again and again, each time too late.
void RigPort::Core::answer(int16_t v, uint64_t channel) {
  if (asked_ != writes_ || channel != channel_gen_) return;
  reply_ = v;
  reply_for_ = writes_;
  level_request_ = 0;
  reply_cv_.notify_all();
}

void RigPort::Core::set_channel_text(const std::string& text, bool refused) {
  channel_text_ = fit(text);
  channel_refused_ = refused;
}

void RigPort::Core::lose(const std::string& reason) {
  line_ = Line::down;
  const std::string var = variable(port_);
  line_text_ = platform::device_message(device_, {{"La radio (" + var + "=", ") non risponde: " + reason},
                                                  {var + "=", ": la radio non risponde: " + reason}});
  next_try_ = Clock::now() + milliseconds(kReopenMs);
  level_request_ = 0;
  keep_due_ = false;
  reply_cv_.notify_all();
}

bool RigPort::Core::worker_ready() const {
  if (stop_ || open_request_ != open_done_) return true;
  if (line_ == Line::up) return channel_gen_ != channel_done_ || retune_ || level_request_ != 0 || keep_due_;
  return false;
}

void RigPort::Core::open_radio(std::unique_lock<std::mutex>& lk, bool for_init) {
  const uint64_t request = open_request_;
  lk.unlock();
  // Opened again by itself, the rig's path must still lead to its own device before Hamlib
  // sets it up and writes to it (platform::DeviceIdentity); the operator's own start or
  // port change takes what the path leads to.
  // The device is held open meanwhile, so Hamlib, opening the path again by itself, cannot
  // meet another program's device under the same number.
  radio_->close();
  hold_ = platform::DeviceHold{};
  const platform::DeviceIdentity now = platform::DeviceIdentity::of(path_);
  Outcome o{Outcome::lost, now.known() ? "ora porta a un altro dispositivo"
                                       : platform::serial_open_reason(path_, ENOENT)};
  if (for_init || identity_.admits(now)) {
    if (for_init) identity_ = now;
    if (now.known()) hold_ = platform::DeviceHold::of(path_, now);
    if (!now.known() || hold_.held()) o = radio_->open();
    if (o.kind == Outcome::ok) identity_ = now;
  }
  lk.lock();
  if (o.kind == Outcome::ok) {
    line_ = Line::up;
    line_text_.clear();
    set_channel_text("", false);
    retune_ = true;
  } else {
    line_ = Line::down;
    line_text_ = open_text(o.text);
    level_request_ = 0;
    next_try_ = Clock::now() + milliseconds(kReopenMs);
  }
  if (for_init) {
    open_done_ = request;
    open_ok_ = o.kind == Outcome::ok;
    open_error_ = open_ok_ ? std::string() : line_text_;
  }
  reply_cv_.notify_all();
}

void RigPort::Core::work() {
  std::unique_lock<std::mutex> lk(mu_);
  for (;;) {
    if (line_ == Line::down)
      work_cv_.wait_until(lk, next_try_, [&] { return worker_ready(); });
    else
      work_cv_.wait(lk, [&] { return worker_ready(); });
    if (stop_) break;
    if (open_request_ != open_done_) {
      open_radio(lk, true);
    } else if (line_ == Line::down) {
      if (Clock::now() >= next_try_) open_radio(lk, false);
    } else if (channel_gen_ != channel_done_ || retune_) {
      const Channel c = channel_;
      const uint64_t gen = channel_gen_;
      retune_ = false;
      Outcome o = Outcome::good();
      if (c.tuning) {
        lk.unlock();
        o = radio_->tune(*c.tuning);
        lk.lock();
      } else if (!c.bad.empty()) {
        o = {Outcome::refused, c.bad};
      }
      channel_done_ = gen;
      keep_due_ = c.tuning && o.kind == Outcome::ok;
      if (o.kind == Outcome::lost) lose(o.text);
      else set_channel_text(o.text, o.kind == Outcome::refused);
    } else if (level_request_ != 0) {
      const uint64_t channel = channel_gen_;
      level_request_ = 0;
      // No signal: the programs' scans take it and go on, while row 25 says why.
      if (channel_refused_) {
        answer('%', channel);
        continue;
      }
      char c = '%';
      lk.unlock();
      Outcome o = radio_->level(c);
      lk.lock();
      // A refused reading is said, but the next request asks the rig again.
      if (o.kind == Outcome::ok) {
        set_channel_text("", false);
        answer(static_cast<uint8_t>(c), channel);
      } else if (o.kind == Outcome::lost) {
        lose(o.text);
      } else {
        set_channel_text(o.text, false);
        answer(platform::kNoReply, channel);
      }
    } else if (keep_due_) {
      // After the channel's level, so a scan does not wait for it: the readings cost a rig
      // command each, where the program's pacing of the next string leaves the rig idle.
      keep_due_ = false;
      const Tuning t = *channel_.tuning;
      lk.unlock();
      Outcome o = radio_->keep(t);
      lk.lock();
      if (o.kind == Outcome::lost) lose(o.text);
      else if (o.kind == Outcome::refused) set_channel_text(o.text, false);
    }
  }
  lk.unlock();
  radio_->close();
  lk.lock();
  ended_ = true;
  ended_cv_.notify_all();
}

std::unique_ptr<platform::SerialPort> make_rig_port(int port, const std::string& device) {
  RigAddress address;
  std::string why;
  if (!parse_device_name(device, address, why)) return std::make_unique<RigPort>(port, device, nullptr, why);
  return std::make_unique<RigPort>(port, device, std::make_unique<HamlibRadio>(address));
}

}  // namespace radio
