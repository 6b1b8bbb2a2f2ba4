// The ways to the receiver for one test: the in-process simulator on the virtual clock; the
// qvnsim program on a pseudo-terminal with its line timing, reached through QVN_COM1 and the
// termios backend on the real clock; or an SDR port on the simulated dongle (driver=qvnsim)
// through SoapySDR, streaming the band plan in real time. Construct it after TestEnv; port 0
// is then the receiver, not yet initialised. The first two can be killed and brought back,
// replaced by a device that floods bytes, or made silent, the same way on both.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/band_plan.h"
#include "sim/receiver.h"

namespace sim {
class SimPort;
}

namespace ways {

enum class Way { in_process, pty, sdr };
const char* name(Way w);

struct Receiver {
  std::vector<sim::Emitter> emitters;  // the band plan
  sim::Faults faults;
  int reply_delay_ms = 3;
  bool flood = false;  // not a receiver: a device that sends bytes flat out
};

class ReceiverWay {
 public:
  ReceiverWay(Way way, Receiver rx);
  ~ReceiverWay();
  ReceiverWay(const ReceiverWay&) = delete;
  ReceiverWay& operator=(const ReceiverWay&) = delete;

  Way way() const { return way_; }
  // The path QVN_COM1 names on the pty way (qvnsim's link to its pseudo-terminal).
  const std::filesystem::path& path() const { return link_; }
  // The messages the receiver was sent, each up to its CR, in order: qvnsim's log on the pty,
  // the simulator's record in-process.
  std::vector<std::string> messages() const;
  // "" when the receiver is up; else why it could not be set up.
  const std::string& problem() const { return problem_; }
  // The receiver goes as if killed (SIGKILL of qvnsim; in-process, the line cut).
  void kill();
  // A new receiver in its place (qvnsim started again on the same path; the line mended).
  void restart();
  // The line's text of a broken line as the in-process way says it.
  static constexpr const char* kCutText = "Linea COM1 (QVN_COM1=sim) interrotta";

 private:
  void start_qvnsim();
  void start_flood();
  void start_sdr();

  Way way_;
  Receiver rx_;
  std::string problem_;
  sim::SimPort* port_ = nullptr;
  std::filesystem::path dir_, link_;
  std::optional<std::string> old_com1_, old_plugin_path_;
  pid_t pid_ = -1;
  int flood_master_ = -1;
  std::atomic<bool> stop_flood_{false};
  std::thread flood_;
};

// Every core kept busy by spinning threads for the life of the object, at most `limit_ms`.
class BusyCores {
 public:
  explicit BusyCores(int limit_ms = 120000);
  ~BusyCores();
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace ways
