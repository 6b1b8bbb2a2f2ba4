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
#include "tests/support/scratch.h"

namespace sim {
class SimPort;
}

namespace ways {

// The qvnsim program started with its options `args`, its standard output and error on pipes:
// the one way tests and benchmarks start it. Killed (SIGKILL) when it goes, if it still runs.
class Qvnsim {
 public:
  explicit Qvnsim(std::vector<std::string> args);
  ~Qvnsim();
  Qvnsim(const Qvnsim&) = delete;
  Qvnsim& operator=(const Qvnsim&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The first line of standard output (on a pty, the slave's name, once the link is there);
  // "" when none comes within 10 s.
  std::string first_line();
  // Waits up to 10 s for the end: the exit status, or -1 when it was killed by a signal,
  // never started or is still running.
  int wait();
  int stop(int sig);  // the signal, then wait()
  void kill();        // SIGKILL, as a crash or a pulled cable would end it
  // Killed and started again with the same options; true once its first line came.
  bool restart();
  // All that is left on standard output or error (read after the end).
  std::string read_all(bool from_err);

 private:
  void start();
  std::vector<std::string> args_;
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

// The messages of a qvnsim log (--log), each up to its CR and in order; reply lines left out.
std::vector<std::string> log_messages(const std::filesystem::path& log);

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
  std::unique_ptr<ScratchDir> dir_;
  std::filesystem::path link_;
  std::optional<std::string> old_com1_, old_plugin_path_;
  std::unique_ptr<Qvnsim> qvnsim_;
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
