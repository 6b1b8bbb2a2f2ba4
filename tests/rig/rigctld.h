// A real rigctld (Debian's libhamlib-utils) serving Hamlib's dummy rig on a free port of a
// loopback address of its own (127.x.y.z, drawn at random, so tests running side by side
// cannot meet on one port) for as long as the object lives. It is killed and reaped when the object goes, and by
// the kernel if the test process dies first (PR_SET_PDEATHSIG), so none outlives a test.
// Readiness is its socket listening, not a trial connection: rigctld 4.5 can drop a client
// that connects while it is still closing the previous one's socket.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

class Rigctld {
 public:
  Rigctld() {
    std::random_device rd;
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
      host_ = "127." + std::to_string(rd() % 254 + 1) + "." + std::to_string(rd() % 256) + "." +
              std::to_string(rd() % 254 + 1);
      port_ = free_port();
      if (port_ > 0) start();
    }
  }
  ~Rigctld() { stop(); }
  Rigctld(const Rigctld&) = delete;
  Rigctld& operator=(const Rigctld&) = delete;

  static bool installed() { return std::system("command -v rigctld >/dev/null 2>&1") == 0; }
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  std::string address() const { return host_ + ":" + std::to_string(port_); }
  std::string device() const { return "rigctld:" + address(); }

  // Starts it on the same port (again); false when it does not accept connections in time.
  bool start() {
    if (pid_ > 0) return true;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() == 1) _exit(1);  // the test already went
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      const std::string p = std::to_string(port_);
      execlp("rigctld", "rigctld", "-m", "1", "-T", host_.c_str(), "-t", p.c_str(), (char*)nullptr);
      _exit(127);
    }
    pid_ = pid;
    for (int i = 0; i < 2000; ++i) {  // up to 20 s on a loaded machine
      if (listening()) return true;
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) break;  // it could not take the port
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
    return false;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // The output of one `rigctl -m 2` run against it, e.g. rigctl("f") gives "145500000\n".
  // Several commands go in one run: one connection, none closing while the next opens.
  std::string rigctl(const std::string& commands) const {
    const std::string cmd = "rigctl -m 2 -r " + address() + " " + commands + " 2>/dev/null";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, f)) out += buf;
      pclose(f);
    }
    return out;
  }

 private:
  sockaddr_in loopback() const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, host_.c_str(), &a.sin_addr);
    return a;
  }

  int free_port() const {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    sockaddr_in a = loopback();
    socklen_t len = sizeof a;
    int port = -1;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    close(s);
    return port;
  }

  // The kernel's table of TCP sockets has ours in state LISTEN (0A).
  bool listening() const {
    char want[32];
    std::snprintf(want, sizeof want, "%08X:%04X", loopback().sin_addr.s_addr, port_);
    std::ifstream tcp("/proc/net/tcp");
    for (std::string line; std::getline(tcp, line);) {
      std::istringstream in(line);
      std::string slot, local, remote, state;
      if (in >> slot >> local >> remote >> state && local == want && state == "0A") return true;
    }
    return false;
  }

  std::string host_;
  int port_ = -1;
  pid_t pid_ = -1;
};
