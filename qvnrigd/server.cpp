// poll() over the listening socket, the clients, a stop descriptor and an eventfd by which
// the worker says an answer is ready. A client is read only while it has nothing pending
// (no line waiting, no command with the line, no answer unsent), so every buffer stays
// bounded and a flooding client only fills its own socket.
#include "qvnrigd/server.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files/files.h"

namespace qvnrigd {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 4096;
constexpr int kKeepIdleS = 60, kKeepIntervalS = 10, kKeepCount = 3;
constexpr size_t kLoggedChars = 60;

// Client text for the log: printable ASCII as it is, anything else "?", cut short.
std::string shown(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, kLoggedChars)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (s.size() > kLoggedChars) out += "...";
  return out;
}

// Why a socket could not listen, in the suite's Italian.
std::string socket_error(int err) {
  switch (err) {
    case EADDRINUSE: return "porta gia` in uso";
    case EADDRNOTAVAIL: return "indirizzo che non e` di questo computer";
    case EACCES: return "permesso negato";
    default: return platform::errno_text(err);
  }
}

std::string peer_name(const sockaddr* sa, socklen_t len) {
  char host[NI_MAXHOST], serv[NI_MAXSERV];
  if (getnameinfo(sa, len, host, sizeof host, serv, sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "?";
  std::string name = host;
  if (sa->sa_family == AF_INET6) name = '[' + name + ']';
  return name + ':' + serv;
}

struct Client {
  int fd = -1;
  uint64_t id = 0;
  std::string peer;
  std::string in;           // bytes read and not yet taken as a line
  bool discarding = false;  // inside a line too long: dropped up to its LF
  std::string out;          // answer bytes not yet sent
  bool busy = false;        // a command of its own is with the line
  bool eof = false;         // the peer sends no more
  bool closing = false;     // close once out is sent
  std::chrono::steady_clock::time_point last_command;  // or the connection, before any
};

struct Job {
  uint64_t client;
  std::string line;
};
struct Done {
  uint64_t client;
  Answer answer;
};

}  // namespace

struct Server::State {
  Protocol& protocol;
  std::ostream& log;
  std::chrono::milliseconds idle_limit;
  int listen_fd = -1;
  int wake_fd = -1;
  std::list<Client> clients;
  uint64_t next_id = 1;

  std::mutex mu;
  std::condition_variable cv;
  std::deque<Job> jobs;
  std::deque<Done> done;
  bool stopping = false;
  std::thread worker;

  State(Protocol& p, std::ostream& l, std::chrono::milliseconds idle) : protocol(p), log(l), idle_limit(idle) {}

  void work() {
    std::unique_lock lock(mu);
    for (;;) {
      cv.wait(lock, [this] { return stopping || !jobs.empty(); });
      if (stopping) return;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      Answer a = protocol.execute(job.line);
      lock.lock();
      done.push_back({job.client, std::move(a)});
      uint64_t one = 1;
      (void)!write(wake_fd, &one, sizeof one);
    }
  }

  void say(const Client& c, const std::string& what) { log << "qvnrigd: " << c.peer << ": " << what << std::endl; }

  void refused(const Client& c, const Answer& a) {
    for (const Refusal& r : a.refused)
      say(c, "comando rifiutato \"" + shown(r.command) + "\" (RPRT " + std::to_string(r.rprt) + "): " + r.why);
  }

  void drop(std::list<Client>::iterator it) {
    say(*it, "scollegato");
    close(it->fd);
    clients.erase(it);
  }

  // The client that has gone longest without a command, if that is at least the idle limit
  // and it has nothing with the line or on its way; clients.end() when none.
  std::list<Client>::iterator idlest(Clock::time_point now) {
    auto best = clients.end();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
      if (it->busy || it->closing || !it->out.empty() || it->in.find_first_of("\r\n") != std::string::npos) continue;
      if (best == clients.end() || it->last_command < best->last_command) best = it;
    }
    if (best != clients.end() && now - best->last_command < idle_limit) return clients.end();
    return best;
  }

  void accept_all() {
    for (;;) {
      sockaddr_storage ss{};
      socklen_t len = sizeof ss;
      int fd = accept4(listen_fd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;  // EAGAIN, or a connection that went before it was taken
      keep_alive(fd);
      Client c;
      c.fd = fd;
      c.id = next_id++;
      c.peer = peer_name(reinterpret_cast<sockaddr*>(&ss), len);
      c.last_command = Clock::now();
      if (clients.size() >= kMaxClients) {
        auto idle = idlest(c.last_command);
        if (idle == clients.end()) {
          const std::string why = "gia` " + std::to_string(kMaxClients) + " client collegati, nessuno fermo da " +
                                  std::to_string(idle_seconds()) + " s";
          say(c, "rifiutato: " + why);
          part(fd, "qvnrigd: " + why + "; riprovare piu` tardi\n");
          continue;
        }
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(c.last_command - idle->last_command);
        say(*idle, "chiuso dopo " + std::to_string(secs.count()) + " s senza comandi, per far posto a " + c.peer);
        close(idle->fd);
        clients.erase(idle);
      }
      clients.push_back(std::move(c));
      say(clients.back(), "collegato (" + std::to_string(clients.size()) + " di " +
                              std::to_string(kMaxClients) + ")");
    }
  }

  long idle_seconds() const { return std::chrono::duration_cast<std::chrono::seconds>(idle_limit).count(); }

  // A peer that vanished without a word (its machine off, its cable out) frees its slot once
  // the probes go unanswered: after kKeepIdleS of silence, kKeepCount probes kKeepIntervalS apart.
  static void keep_alive(int fd) {
    int on = 1, idle = kKeepIdleS, interval = kKeepIntervalS, count = kKeepCount;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  }

  // The one line a refused newcomer gets, then the end of the connection. Whatever it sent
  // already is read first, so the close does not reset the connection over the line.
  static void part(int fd, const std::string& line) {
    (void)!send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    char buf[kReadChunk];
    while (recv(fd, buf, sizeof buf, 0) > 0) {
    }
    close(fd);
  }

  void take_answers() {
    std::deque<Done> ready;
    {
      std::lock_guard lock(mu);
      ready.swap(done);
      uint64_t n;
      (void)!read(wake_fd, &n, sizeof n);
    }
    for (Done& d : ready) {
      for (Client& c : clients) {
        if (c.id != d.client) continue;  // gone meanwhile: the answer goes nowhere
        c.busy = false;
        c.out += d.answer.text;
        refused(c, d.answer);
        if (d.answer.close) c.closing = true;
      }
    }
  }

  // The client's next line to the worker, or a refusal of a line too long; true when the
  // client has nothing more to do and may be closed. A line ends at LF or CR.
  bool next_line(Client& c) {
    if (c.busy || !c.out.empty() || c.closing) return c.closing && c.out.empty() && !c.busy;
    for (;;) {
      size_t end = c.in.find_first_of("\r\n");
      if (c.discarding) {
        if (end == std::string::npos) {
          c.in.clear();
          break;
        }
        c.in.erase(0, end + 1);
        c.discarding = false;
        continue;
      }
      std::string line;
      if (end != std::string::npos) {
        line = c.in.substr(0, end);
        c.in.erase(0, end + 1);
      } else if (c.in.size() > kMaxLine) {
        c.discarding = true;
      } else if (c.eof && !c.in.empty()) {
        line.swap(c.in);  // the last line, ended by the end of the connection
      } else {
        break;
      }
      if (c.discarding || line.size() > kMaxLine) {
        const std::string why = "riga piu` lunga di " + std::to_string(kMaxLine) + " caratteri";
        Answer a = refused_line(c.discarding ? c.in : line, why);
        c.out += a.text;
        refused(c, a);
        if (c.discarding) c.in.clear();
        return false;
      }
      if (line.find_first_not_of(" \t") == std::string::npos) continue;  // blank lines ask nothing
      c.busy = true;
      c.last_command = Clock::now();
      {
        std::lock_guard lock(mu);
        jobs.push_back({c.id, std::move(line)});
      }
      cv.notify_one();
      return false;
    }
    return c.eof && c.in.empty();
  }

  // False when the peer is gone.
  bool send_out(Client& c) {
    while (!c.out.empty()) {
      ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
      if (n > 0) {
        c.out.erase(0, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    return true;
  }

  // False when the peer is gone.
  bool read_in(Client& c) {
    char buf[kReadChunk];
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.in.append(buf, static_cast<size_t>(n));
      return true;
    }
    if (n == 0) {
      c.eof = true;
      return true;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }

  // An answer sent whole frees the client for its next line already read, or for its close.
  static bool free_to_go_on(const Client& c) {
    if (!c.out.empty() || c.busy) return false;
    return c.closing || c.eof || c.in.find_first_of("\r\n") != std::string::npos;
  }

  bool wants_input(const Client& c) const {
    return !c.busy && !c.eof && !c.closing && c.out.empty() && c.in.find_first_of("\r\n") == std::string::npos;
  }

  void serve(int stop_fd) {
    worker = std::thread([this] { work(); });
    std::vector<pollfd> fds;
    std::vector<std::list<Client>::iterator> owners;
    for (;;) {
      fds.assign({{stop_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}, {listen_fd, POLLIN, 0}});
      owners.clear();
      for (auto it = clients.begin(); it != clients.end(); ++it) {
        short ev = 0;
        if (wants_input(*it)) ev |= POLLIN;
        if (!it->out.empty()) ev |= POLLOUT;
        fds.push_back({it->fd, ev, 0});
        owners.push_back(it);
      }
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[0].revents) break;
      if (fds[1].revents & POLLIN) take_answers();
      for (size_t i = 0; i < owners.size(); ++i) {
        auto it = owners[i];
        short re = fds[3 + i].revents;
        // Hang-up or error: the connection is gone both ways (a peer's FIN alone reads as end).
        bool alive = !(re & (POLLERR | POLLHUP | POLLNVAL));
        if (alive && (re & POLLOUT)) alive = send_out(*it);
        if (alive && (re & POLLIN)) alive = read_in(*it);
        if (!alive) drop(it);
      }
      // After the clients' own events: a newcomer may close one of them for its slot.
      if (fds[2].revents & POLLIN) accept_all();
      // Lines already read go on once their client is free (answers may have come in).
      for (auto it = clients.begin(); it != clients.end();) {
        auto cur = it++;
        for (;;) {
          if (next_line(*cur) || (!cur->out.empty() && !send_out(*cur))) {
            drop(cur);
            break;
          }
          if (!free_to_go_on(*cur)) break;
        }
      }
    }
    {
      std::lock_guard lock(mu);
      stopping = true;
    }
    cv.notify_one();
    worker.join();
    while (!clients.empty()) drop(clients.begin());
  }
};

Server::Server(Protocol& protocol, std::ostream& log, std::chrono::milliseconds idle_limit)
    : st_(std::make_unique<State>(protocol, log, idle_limit)) {
  st_->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Server::~Server() {
  if (st_->listen_fd >= 0) close(st_->listen_fd);
  if (st_->wake_fd >= 0) close(st_->wake_fd);
}

std::string Server::listen(const std::string& addr, int port) {
  if (st_->wake_fd < 0) return std::string("eventfd: ") + platform::errno_text(errno);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* res = nullptr;
  const std::string serv = std::to_string(port);
  int rc = getaddrinfo(addr.c_str(), serv.c_str(), &hints, &res);
  if (rc != 0) return addr + ": " + (rc == EAI_NONAME ? std::string("nome sconosciuto") : gai_strerror(rc));
  std::string why = addr + ": nessun indirizzo";
  for (addrinfo* ai = res; ai; ai = ai->ai_next) {
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, static_cast<int>(kMaxClients)) == 0) {
      sockaddr_storage ss{};
      socklen_t len = sizeof ss;
      getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
      bound_ = peer_name(reinterpret_cast<sockaddr*>(&ss), len);
      port_ = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
      st_->listen_fd = fd;
      break;
    }
    why = peer_name(ai->ai_addr, ai->ai_addrlen) + ": " + socket_error(errno);
    close(fd);
  }
  freeaddrinfo(res);
  return st_->listen_fd >= 0 ? "" : why;
}

void Server::serve(int stop_fd) { st_->serve(stop_fd); }

}  // namespace qvnrigd
