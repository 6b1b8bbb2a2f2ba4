// The network side: rigctld's clients on TCP. One thread polls the sockets; one worker
// thread owns the protocol engine, so commands reach the line one at a time, in the order
// their lines arrived, while connections come and go. Each client has at most one line with
// the worker (its commands run together, in order); its next line is read after the answers
// are out. Lines end at LF or CR.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "qvnrigd/protocol.h"

namespace qvnrigd {

inline constexpr size_t kMaxClients = 16;
// A newcomer finding every slot held takes the slot of the client longest without a command
// if that client has gone this long without one; else it is told why and closed.
inline constexpr std::chrono::milliseconds kIdleLimit{60000};

class Server {
 public:
  // log: one line per client connected, gone, closed for a newcomer or refused, and per
  // refused command.
  Server(Protocol& protocol, std::ostream& log, std::chrono::milliseconds idle_limit = kIdleLimit);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds ADDR:PORT (port 0: one the system chooses) and listens; "" or why it failed.
  std::string listen(const std::string& addr, int port);
  // The address bound, as "127.0.0.1:4532" ("[::1]:4532" for IPv6).
  std::string address() const { return bound_; }
  int port() const { return port_; }
  // Serves until stop_fd becomes readable; the command with the line is finished first.
  void serve(int stop_fd);

 private:
  struct State;
  std::unique_ptr<State> st_;
  std::string bound_;
  int port_ = 0;
};

}  // namespace qvnrigd
