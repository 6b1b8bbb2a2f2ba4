// The ways to the receiver and qvnsim as a program: spawned with pipes, waited for by its
// first line, killed at the end; its log read back as the messages it was sent.
#include "tests/support/receiver_ways.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/clock/clock.h"
#include "platform/real_backends.h"
#include "platform/serial/serial.h"
#include "sdr/sdr_port.h"
#include "sim/sim_port.h"

// Puts a receiver behind serial port 0 in one of three ways, and lets a test read what it was
// sent. ReceiverWay's constructor branches on the way: in-process it installs a port object, on
// the pty it writes the plan to a scratch folder and spawns a Qvnsim or starts a flood thread, and
// for the SDR it makes a port on the simulated dongle. Setup trouble found by the start functions
// is left as text in problem_, so a test should look there before it goes on.
extern char** environ;

namespace ways {
namespace {

namespace fs = std::filesystem;

// Replies of the flooding device: bytes no caller takes for a level.
constexpr char kJunk = 'Z';
constexpr int kPatienceMs = 10000;  // for a loaded machine; nothing here measures speed

// A band plan line: FREQ (MHz, 4 decimals) MODE WIDTH LEVEL [ON OFF].
std::string plan_text(const std::vector<sim::Emitter>& emitters) {
  std::string text;
  for (const sim::Emitter& e : emitters) {
    char line[96];
    // Frequencies count in units of 100 Hz and levels from 0 for A: freq 1450250, mode N, width
    // 12000 and level 10 give "145.0250 N 12000 K". The %04d keeps the leading zero of 0250.
    std::snprintf(line, sizeof line, "%d.%04d %c %d %c", e.freq / 10000, e.freq % 10000, e.mode,
                  e.width_hz, 'A' + e.level);
    text += line;
    // The plan holds whole seconds, so 20000 ms on and 15000 ms off are written " 20 15". An
    // emitter with both times zero gets no pattern fields.
    if (e.on_ms || e.off_ms)
      text += " " + std::to_string(e.on_ms / 1000) + " " + std::to_string(e.off_ms / 1000);
    text += '\n';
  }
  return text;
}

// In-process, a device that floods: every read finds bytes, none of them a reply.
class FloodPort : public platform::SerialPort {
 public:
  bool init(uint8_t) override { return true; }
  void write_data(uint8_t) override {}
  void write_modem(uint8_t) override {}
  int16_t read_data(uint64_t) override { return kJunk; }
};

}  // namespace

Qvnsim::Qvnsim(std::vector<std::string> args) : args_(std::move(args)) { start(); }

Qvnsim::~Qvnsim() {
  kill();
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

void Qvnsim::start() {
  int out[2], err[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies that dup2 puts on 1
  // and 2 do not carry the flag and stay open.
  if (pipe2(out, O_CLOEXEC) != 0) return;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  std::vector<std::string> all{QVN_QVNSIM_PATH};
  all.insert(all.end(), args_.begin(), args_.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, QVN_QVNSIM_PATH, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write ends must be closed too, or read_all would wait for ever: a pipe reports
  // its end only when the last writer is gone.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

// Reads one byte at a time, so what follows the newline stays in the pipe for read_all. The end of
// the stream also stops the loop, so a program that dies early does not cost the full wait.
std::string Qvnsim::first_line() {
  std::string line;
  char c;
  pollfd p{out_, POLLIN, 0};
  while (out_ >= 0 && poll(&p, 1, kPatienceMs) > 0 && read(out_, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

int Qvnsim::wait() {
  if (pid_ <= 0) return -1;
  int st = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  pid_t r;
  while ((r = waitpid(pid_, &st, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (r != pid_) return -1;  // still running: the destructor kills it
  // The child is reaped now and the system may give its number to another process; -1 keeps a
  // later kill() or stop() from signalling that one.
  pid_ = -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int Qvnsim::stop(int sig) {
  if (pid_ > 0) ::kill(pid_, sig);
  return wait();
}

void Qvnsim::kill() {
  // This guard must come first: ::kill takes a pid of -1 as every process the caller may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool Qvnsim::restart() {
  kill();
  // Each descriptor becomes -1 as it is closed, because start() can return before it stores new
  // ones, and the destructor would then close the old numbers a second time.
  for (int* fd : {&out_, &err_})
    if (*fd >= 0) close(std::exchange(*fd, -1));
  start();
  return !first_line().empty();
}

std::string Qvnsim::read_all(bool from_err) {
  std::string s;
  char buf[4096];
  ssize_t n;
  const int fd = from_err ? err_ : out_;
  while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

std::vector<std::string> log_messages(const fs::path& log) {
  // "<ms> <text>" with CR written \r; "<ms> > <byte>" for a reply.
  std::vector<std::string> out;
  std::ifstream in(log);
  for (std::string l; std::getline(in, l);) {
    const size_t sp = l.find(' ');
    // A reply such as "12 > N" has " > " at its first space and is skipped. From "12 Y\r" the text
    // after the space is kept, and the backslash and r, two plain characters in the log, are cut
    // off to leave "Y".
    if (sp == std::string::npos || l.compare(sp, 3, " > ") == 0) continue;
    std::string text = l.substr(sp + 1);
    if (text.ends_with("\\r")) text.resize(text.size() - 2);
    out.push_back(text);
  }
  return out;
}

const char* name(Way w) { return w == Way::in_process ? "InProcess" : w == Way::pty ? "Pty" : "Sdr"; }

ReceiverWay::ReceiverWay(Way way, Receiver rx) : way_(way), rx_(std::move(rx)) {
  if (way_ == Way::in_process) {
    // With a flood port_ stays null, so messages() is empty and kill() and restart() do nothing on
    // this way.
    if (rx_.flood) {
      platform::set_serial_port(0, std::make_unique<FloodPort>());
      return;
    }
    sim::SimOptions opt;
    opt.plan = sim::BandPlan{rx_.emitters};
    opt.receiver.faults = rx_.faults;
    opt.latency_ms = rx_.reply_delay_ms;
    port_ = &sim::install_sim(0, opt);
    return;
  }
  dir_ = std::make_unique<ScratchDir>("qvnway");
  if (way_ == Way::sdr) {
    start_sdr();
    return;
  }
  link_ = *dir_ / "rx";
  std::ofstream(*dir_ / "plan.txt") << plan_text(rx_.emitters);
  if (const char* old = getenv("QVN_COM1")) old_com1_ = old;
  setenv("QVN_COM1", link_.c_str(), 1);
  platform::set_serial_factory(platform::make_device_serial_factory());
  platform::set_clock(std::make_unique<platform::RealClock>());
  if (rx_.flood)
    start_flood();
  else
    start_qvnsim();
}

ReceiverWay::~ReceiverWay() {
  if (way_ == Way::in_process) return;
  if (way_ == Way::sdr) {
    platform::set_serial_port(0, nullptr);
    if (old_plugin_path_)
      setenv("SOAPY_SDR_PLUGIN_PATH", old_plugin_path_->c_str(), 1);
    else
      unsetenv("SOAPY_SDR_PLUGIN_PATH");
    return;
  }
  // The order matters: the flood thread is told to stop and joined before the descriptor it polls
  // is closed. The scratch folder is a member, so it goes after this body, when qvnsim no longer
  // writes its log there.
  qvnsim_.reset();
  stop_flood_ = true;
  if (flood_.joinable()) flood_.join();
  if (flood_master_ >= 0) close(flood_master_);
  platform::set_serial_factory(nullptr);
  if (old_com1_)
    setenv("QVN_COM1", old_com1_->c_str(), 1);
  else
    unsetenv("QVN_COM1");
}

void ReceiverWay::start_qvnsim() {
  std::vector<std::string> args{"-p", link_.string(), "-b", (*dir_ / "plan.txt").string(),
                                "-l", (*dir_ / "sim.log").string(),
                                "-r", std::to_string(rx_.reply_delay_ms)};
  if (rx_.faults.silent) args.insert(args.end(), {"-f", "silent"});
  if (rx_.faults.garbage) args.insert(args.end(), {"-f", "garbage"});
  if (rx_.faults.noise) args.insert(args.end(), {"-f", "noise"});
  if (rx_.faults.stale) args.insert(args.end(), {"-f", "stale"});
  qvnsim_ = std::make_unique<Qvnsim>(std::move(args));
  if (qvnsim_->first_line().empty()) problem_ = "qvnsim did not start";
}

// The simulated dongle's module is found in the build tree first, what was on the path kept.
void ReceiverWay::start_sdr() {
  if (rx_.flood || rx_.faults.silent || rx_.faults.garbage || rx_.faults.noise || rx_.faults.stale) {
    problem_ = "the SDR way has no faults";
    return;
  }
  if (const char* old = getenv("SOAPY_SDR_PLUGIN_PATH")) old_plugin_path_ = old;
  std::string path = QVN_DONGLE_MODULE_DIR;
  if (old_plugin_path_ && !old_plugin_path_->empty()) path += ":" + *old_plugin_path_;
  setenv("SOAPY_SDR_PLUGIN_PATH", path.c_str(), 1);
  std::ofstream(*dir_ / "plan.txt") << plan_text(rx_.emitters);
  platform::set_clock(std::make_unique<platform::RealClock>());
  platform::set_serial_port(0, sdr::make_sdr_port(0, "sdr:driver=qvnsim,band=" + (*dir_ / "plan.txt").string()));
}

void ReceiverWay::start_flood() {
  // Non-blocking, so a full or an empty terminal cannot hold the thread: it waits at most 10 ms in
  // poll before it looks at stop_flood_ again.
  flood_master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char slave[128];
  if (flood_master_ < 0 || grantpt(flood_master_) != 0 || unlockpt(flood_master_) != 0 ||
      ptsname_r(flood_master_, slave, sizeof slave) != 0) {
    problem_ = "no pseudo-terminal";
    return;
  }
  fs::create_symlink(slave, link_);
  flood_ = std::thread([this] {
    const std::string junk(4096, kJunk);
    pollfd p{flood_master_, POLLOUT, 0};
    char sink[4096];
    while (!stop_flood_) {
      // EAGAIN and EIO are passed over and the write is tried again; another write error ends the
      // flood.
      if (poll(&p, 1, 10) > 0 && write(flood_master_, junk.data(), junk.size()) < 0 && errno != EAGAIN &&
          errno != EIO)
        break;
      // What the program under test sends is read and dropped, so that its own writes do not stall
      // on a full terminal buffer.
      while (read(flood_master_, sink, sizeof sink) > 0) {
      }
    }
  });
}

std::vector<std::string> ReceiverWay::messages() const {
  std::vector<std::string> out;
  if (way_ == Way::in_process) {
    if (!port_) return out;
    std::string m;
    // Splits the record at each CR: "T0145.500.0N\rY\r" gives "T0145.500.0N" and "Y". Bytes after
    // the last CR are an unfinished message and are left out.
    for (char c : port_->sent()) {
      if (c != '\r') {
        m += c;
        continue;
      }
      out.push_back(m);
      m.clear();
    }
    return out;
  }
  // A log that does not exist gives an empty list, as on the SDR way, where no qvnsim program is
  // started to write one.
  return dir_ ? log_messages(*dir_ / "sim.log") : out;
}

void ReceiverWay::kill() {
  if (way_ == Way::sdr) {
    problem_ = "the SDR way cannot be killed";
    return;
  }
  if (way_ == Way::in_process) {
    if (port_) port_->cut(kCutText);
    return;
  }
  if (qvnsim_) qvnsim_->kill();
}

void ReceiverWay::restart() {
  if (way_ == Way::sdr) return;
  if (way_ == Way::in_process) {
    if (port_) port_->mend();
    return;
  }
  start_qvnsim();
}

BusyCores::BusyCores(int limit_ms) {
  // hardware_concurrency may return 0 when the count is not known; one thread is started even
  // then.
  const unsigned n = std::max(1u, std::thread::hardware_concurrency());
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  for (unsigned i = 0; i < n; ++i)
    threads_.emplace_back([this, end] {
      // volatile makes the compiler keep the additions, which have no other effect. The stop flag
      // and the deadline are looked at once per 100000 of them.
      volatile uint64_t x = 0;
      while (!stop_ && std::chrono::steady_clock::now() < end)
        for (int k = 0; k < 100000; ++k) x = x + 1;
    });
}

BusyCores::~BusyCores() {
  stop_ = true;
  for (auto& t : threads_) t.join();
}

}  // namespace ways
