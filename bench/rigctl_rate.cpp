// Set-and-read round trips per second of Debian's rigctl -m 2 through qvnrigd to qvnsim on a
// pseudo-terminal with its line timing, at Ritardo 1, 3 and 7, against both bounds of
// bench/support/bounds.h (a round trip is a tuning, F, and a level request, l STRENGTH: the
// exchanges of a scanner's channel). One rigctl session reads the commands from its standard
// input; the cost of opening a session (one with no round trips) is taken off. The round trips
// alternate between 145.000 MHz, where a signal of S9 +20 dB is, and 145.500, where none is: a
// reading for the other frequency is counted as wrong. Each figure is the median of the runs.
//
//   bench_rigctl_rate [ROUND_TRIPS_AT_RIT_1 (default 120)] [RUNS (default 5)]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bounds.h"
#include "tests/support/receiver_ways.h"
#include "tests/support/test_env.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReplyDelayMs = 3;
constexpr int32_t kSignal = 1450000, kEmpty = 1455000;  // counts of 100 Hz
constexpr int kSignalDb = 20, kNothingDb = -54;         // "K", and no signal

std::string program(const char* name) {
  if (const char* b = std::getenv("QVN_BIN"); b && *b) return std::string(b) + "/" + name;
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir(exe, n > 0 ? static_cast<size_t>(n) : 0);
  return dir.substr(0, dir.rfind('/') + 1) + name;
}

pid_t spawn(const std::vector<std::string>& args, int in, int out, int err) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (in >= 0) posix_spawn_file_actions_adddup2(&fa, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&fa, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&fa, err, 2);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0].c_str(), &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// qvnrigd on the receiver's line at delay `rit`, on a free port, for the life of the object.
class Qvnrigd {
 public:
  explicit Qvnrigd(int rit) {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = spawn({program("qvnrigd"), "--device", platform::serial_device_name(0), "--port", "0", "--delay",
                  std::to_string(rit)},
                 -1, -1, err[1]);
    close(err[1]);
    std::string said;
    pollfd p{err[0], POLLIN, 0};
    char c;
    while (pid_ > 0 && said.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 && read(err[0], &c, 1) == 1)
      said += c;
    close(err[0]);
    const size_t at = said.find("127.0.0.1:");
    if (at != std::string::npos) port_ = std::atoi(said.c_str() + at + 10);
  }
  ~Qvnrigd() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

struct Session {
  double seconds = 0;
  int readings = 0, wrong = 0;
};

// One rigctl session of `trips` round trips on `port`.
Session session(int port, int trips) {
  {
    std::ofstream cmds("cmds");
    for (int i = 0; i < trips; ++i)
      cmds << "F " << (i % 2 == 0 ? kSignal : kEmpty) * 100 << "\nl STRENGTH\n";
  }
  const int in = open("cmds", O_RDONLY | O_CLOEXEC), out = open("out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const auto t0 = Clock::now();
  const pid_t pid = spawn({"rigctl", "-m", "2", "-r", "127.0.0.1:" + std::to_string(port), "-C",
                           "cache_timeout=0", "-"},
                          in, out, out);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  Session s;
  s.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  close(in);
  close(out);
  std::ifstream got("out");
  for (std::string line; std::getline(got, line);) {
    if (line.rfind("l STRENGTH ", 0) != 0) continue;
    const int db = std::atoi(line.substr(line.rfind(' ') + 1).c_str());
    s.wrong += db != (s.readings % 2 == 0 ? kSignalDb : kNothingDb);
    ++s.readings;
  }
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int trips_rit1 = argc > 1 ? std::max(10, std::atoi(argv[1])) : 120;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (std::system("command -v rigctl >/dev/null 2>&1") != 0) {
    std::printf("rigctl is not installed (libhamlib-utils)\n");
    return 1;
  }
  TestEnv env;
  ways::ReceiverWay way(ways::Way::pty, {{{kSignal, 'N', 12000, 'K' - 'A'}}, {}, kReplyDelayMs, false});
  if (!way.problem().empty()) {
    std::printf("qvnsim: %s\n", way.problem().c_str());
    return 1;
  }
  std::printf("rigctl -m 2 through qvnrigd to qvnsim on a pseudo-terminal (reply delay %d ms), median of %d\n",
              kReplyDelayMs, runs);
  std::printf("%4s %6s %9s %8s %9s %9s %9s %9s %8s %9s\n", "rit", "trips", "pacing/s", "line/s", "slower/s",
              "exact/s", "trips/s", "/ slower", "/ exact", "wrong");
  bool ok = true;
  for (int rit : {1, 3, 7}) {
    const int trips = std::max(20, trips_rit1 / rit);
    Qvnrigd rigd(rit);
    if (rigd.port() == 0) {
      std::printf("qvnrigd did not start\n");
      return 1;
    }
    std::vector<double> rates;
    int wrong = 0, missing = 0;
    for (int r = 0; r < runs; ++r) {
      const double open_s = session(rigd.port(), 0).seconds;
      const Session s = session(rigd.port(), trips);
      rates.push_back(trips / (s.seconds - open_s));
      wrong += s.wrong;
      missing += trips - s.readings;
    }
    const bench::Bounds b = bench::channel_bounds(rit, kReplyDelayMs);
    const double rate = median(rates), slower = 1000 / b.slower_ms(), exact = 1000 / b.exact_ms;
    std::printf("%4d %6d %9.2f %8.2f %9.2f %9.2f %9.2f %9.3f %8.3f %4d/%-4d%s\n", rit, trips, 1000 / b.pacing_ms,
                1000 / b.line_ms, slower, exact, rate, rate / slower, rate / exact, wrong, trips * runs,
                missing ? " readings missing" : "");
    ok = ok && rate / exact >= 0.98 && wrong == 0 && missing == 0;
  }
  std::printf("goal: at least 0.98 of the exact sequence, no reading for the wrong frequency: %s\n",
              ok ? "met" : "NOT met");
  return ok ? 0 : 1;
}
