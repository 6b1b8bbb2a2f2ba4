// The server on a loopback port with a fake receiver: several clients, the order of their
// commands on the line, bad lines, clients that go mid-command, and the client limit.
#include "qvnrigd/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/qvnrigd/fake_radio.h"

namespace {

constexpr int kWaitMs = 30000;  // generous: the machine may be loaded

// One TCP client; every read waits for its text with a timeout, never for a fixed time.
class Conn {
 public:
  explicit Conn(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Conn() { close_now(); }
  bool ok() const { return ok_; }
  void send_text(const std::string& s) { ASSERT_EQ(send(fd_, s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size())); }
  // Reads until `lines` more LFs have come; what came so far when the peer closed or time ran out.
  std::string read_lines(int lines) {
    std::string got;
    while (lines > 0) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, kWaitMs) <= 0) break;
      char c;
      if (recv(fd_, &c, 1, 0) != 1) break;
      got += c;
      if (c == '\n') --lines;
    }
    return got;
  }
  std::string ask(const std::string& line, int lines = 1) {
    send_text(line + "\n");
    return read_lines(lines);
  }
  // True when the server closed the connection (end of stream) within the wait.
  bool closed_by_peer() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) <= 0) return false;
    char c;
    return recv(fd_, &c, 1, 0) <= 0;
  }
  void end_input() { shutdown(fd_, SHUT_WR); }
  int fd() const { return fd_; }
  void close_now() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

struct QvnrigdServer : ::testing::Test {
  std::chrono::milliseconds idle = qvnrigd::kIdleLimit;
  FakeRadio radio;
  qvnrigd::Protocol protocol{radio};
  std::ostringstream log;
  std::unique_ptr<qvnrigd::Server> server;
  int stop_fd = eventfd(0, EFD_CLOEXEC);
  std::thread thread;
  int port = 0;

  void SetUp() override {
    protocol.start();
    server = std::make_unique<qvnrigd::Server>(protocol, log, idle);
    ASSERT_EQ(server->listen("127.0.0.1", 0), "");
    port = server->port();
    thread = std::thread([this] { server->serve(stop_fd); });
  }
  // Stops the server; the log may be read after this.
  void stop() {
    if (!thread.joinable()) return;
    radio.release();
    uint64_t one = 1;
    (void)!write(stop_fd, &one, sizeof one);
    thread.join();
  }
  void TearDown() override {
    stop();
    close(stop_fd);
  }
  std::vector<std::string> sent() {
    auto s = radio.sent();
    return {s.begin() + 1, s.end()};
  }
};

TEST_F(QvnrigdServer, TwoClientsGetTheirOwnAnswersAndTheLineTakesThemInArrivalOrder) {
  // Answers crossed between clients, or commands reordered on the line, would tune wrongly.
  Conn a(port), b(port);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a.ask("v"), "VFOA\n");
  EXPECT_EQ(b.ask("v"), "VFOA\n");
  radio.hold();
  a.send_text("F 7090000\n");
  ASSERT_TRUE(radio.wait_started(2));  // a's command is with the line
  b.send_text("M USB 2400\n");
  radio.release();
  EXPECT_EQ(a.read_lines(1), "RPRT 0\n");
  EXPECT_EQ(b.read_lines(1), "RPRT 0\n");
  EXPECT_EQ(sent(), (std::vector<std::string>{"T0007.090.0N", "T0007.090.0U"}));
  EXPECT_EQ(a.ask("m", 2), "USB\n2400\n");
  EXPECT_EQ(b.ask("f"), "7090000\n");
}

TEST_F(QvnrigdServer, LinesSentTogetherAreAnsweredInOrder) {
  // A client that writes several commands at once, or ends its lines with CR alone, must get
  // every answer, in its order.
  Conn a(port);
  a.send_text("f\r\nm\n\nv\n+t\n");
  EXPECT_EQ(a.read_lines(7), "145500000\nFM\n12500\nVFOA\nget_ptt:\nPTT: 0\nRPRT 0\n");
  a.send_text("f\rm\r\rv\r");
  EXPECT_EQ(a.read_lines(4), "145500000\nFM\n12500\nVFOA\n");
  a.send_text("fm\n");
  EXPECT_EQ(a.read_lines(3), "145500000\nFM\n12500\n");
}

TEST_F(QvnrigdServer, MalformedAndOversizedLinesAreRefusedAndTheConnectionKept) {
  // A bad line must cost its client one refusal, not the connection or the server.
  Conn a(port), b(port);
  EXPECT_EQ(a.ask(std::string("\x01\xff garbage")), "RPRT -1\n");
  EXPECT_EQ(a.ask(std::string(5000, 'F')), "RPRT -1\n");
  // An oversized line in pieces, then a good one in the same write as its end.
  a.send_text(std::string(800, 'x'));
  a.send_text(std::string(800, 'y'));
  EXPECT_EQ(a.read_lines(1), "RPRT -1\n");
  a.send_text(std::string(3000, 'z') + "\nf\n");
  EXPECT_EQ(a.read_lines(1), "145500000\n");
  EXPECT_EQ(a.ask("f" + std::string(1023, ' ')), "145500000\n");  // 1024: at the limit
  EXPECT_EQ(a.ask("f" + std::string(1024, ' ')), "RPRT -1\n");
  EXPECT_EQ(b.ask("f"), "145500000\n");
  a.close_now();
  b.close_now();
  stop();
  const std::string l = log.str();
  EXPECT_NE(l.find("comando rifiutato \"?? garbage\" (RPRT -1)"), std::string::npos) << l;
  EXPECT_NE(l.find("riga piu` lunga di 1024 caratteri"), std::string::npos) << l;
  EXPECT_EQ(l.find('\x01'), std::string::npos);
}

TEST_F(QvnrigdServer, AClientGoneMidCommandIsDroppedAndTheOthersServed) {
  // The answer to a client that went must go nowhere, without harm to the next one.
  Conn a(port), b(port);
  EXPECT_EQ(a.ask("v"), "VFOA\n");
  radio.hold();
  a.send_text("F 7090000\n");
  ASSERT_TRUE(radio.wait_started(2));
  a.close_now();
  b.send_text("f\n");
  radio.release();
  EXPECT_EQ(b.read_lines(1), "7090000\n");
  Conn c(port);
  EXPECT_EQ(c.ask("m", 2), "FM\n12500\n");
  b.close_now();
  c.close_now();
  stop();
  EXPECT_NE(log.str().find("scollegato"), std::string::npos) << log.str();
}

TEST_F(QvnrigdServer, TheSeventeenthClientIsToldWhyAndTheSixteenServed) {
  // Clients beyond the limit, none of the sixteen idle long, must be turned away at once
  // with a word, not queued or crash the server.
  std::vector<std::unique_ptr<Conn>> conns;
  for (size_t i = 0; i < qvnrigd::kMaxClients; ++i) {
    conns.push_back(std::make_unique<Conn>(port));
    ASSERT_EQ(conns.back()->ask("v"), "VFOA\n") << i;
  }
  Conn extra(port);
  EXPECT_EQ(extra.read_lines(1),
            "qvnrigd: gia` 16 client collegati, nessuno fermo da 60 s; riprovare piu` tardi\n");
  EXPECT_TRUE(extra.closed_by_peer());
  for (auto& c : conns) EXPECT_EQ(c->ask("f"), "145500000\n");
  conns.front()->close_now();
  // The slot frees once the server has seen the first one go.
  bool served = false;
  for (int i = 0; i < 500 && !served; ++i) {
    Conn again(port);
    served = again.ask("v") == "VFOA\n";
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(served);
  conns.clear();
  stop();
  EXPECT_NE(log.str().find("rifiutato: gia` 16 client collegati, nessuno fermo da 60 s"), std::string::npos)
      << log.str();
}

// Every client counts as idle at once: the one longest without a command goes first.
struct QvnrigdServerNoWait : QvnrigdServer {
  QvnrigdServerNoWait() { idle = std::chrono::milliseconds(0); }
};

TEST_F(QvnrigdServerNoWait, ANewcomerTakesTheSlotOfTheClientIdleLongest) {
  // Sixteen programs that connected and went quiet (crashed, forgotten) must not lock every
  // newcomer out; the client with a command at the line keeps its slot, and so do the others.
  std::vector<std::unique_ptr<Conn>> conns;
  for (size_t i = 0; i < qvnrigd::kMaxClients; ++i) {
    conns.push_back(std::make_unique<Conn>(port));
    ASSERT_EQ(conns.back()->ask("v"), "VFOA\n") << i;
  }
  radio.hold();
  conns[0]->send_text("F 7090000\n");  // the oldest, but busy
  ASSERT_TRUE(radio.wait_started(2));
  Conn newcomer(port);
  EXPECT_TRUE(conns[1]->closed_by_peer()) << "the idlest of the others made room";
  radio.release();
  EXPECT_EQ(conns[0]->read_lines(1), "RPRT 0\n");
  EXPECT_EQ(newcomer.ask("v"), "VFOA\n");
  for (size_t i = 2; i < conns.size(); ++i) EXPECT_EQ(conns[i]->ask("f"), "7090000\n") << i;
  Conn second(port);  // now conns[0], whose command came before the others' f
  EXPECT_EQ(second.ask("f"), "7090000\n");
  EXPECT_TRUE(conns[0]->closed_by_peer());
  conns.clear();
  stop();
  EXPECT_NE(log.str().find("s senza comandi, per far posto a 127.0.0.1:"), std::string::npos) << log.str();
}

// The server's own socket for the peer of `client`: found among this process's descriptors.
int server_side_of(int client_fd) {
  sockaddr_storage mine{};
  socklen_t len = sizeof mine;
  getsockname(client_fd, reinterpret_cast<sockaddr*>(&mine), &len);
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_storage peer{};
    socklen_t plen = sizeof peer;
    if (fd == client_fd || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &plen) != 0) continue;
    if (plen == len && std::memcmp(&peer, &mine, len) == 0) return fd;
  }
  return -1;
}

TEST_F(QvnrigdServer, AcceptedSocketsProbeAVanishedPeer) {
  // A client whose machine went off without closing would hold its slot for good.
  Conn a(port);
  EXPECT_EQ(a.ask("v"), "VFOA\n");
  const int fd = server_side_of(a.fd());
  ASSERT_GE(fd, 0);
  int on = 0;
  socklen_t len = sizeof on;
  ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &len), 0);
  EXPECT_EQ(on, 1);
  int idle = 0;
  len = sizeof idle;
  ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &len), 0);
  EXPECT_LE(idle, 120) << "probes start within two minutes of silence";
}

TEST_F(QvnrigdServer, QuitAndEndOfInputCloseAfterTheLastAnswer) {
  // A client that half-closes after its command must still get the answer.
  Conn a(port);
  EXPECT_EQ(a.ask("q"), "RPRT 0\n");
  EXPECT_TRUE(a.closed_by_peer());
  Conn b(port);
  b.send_text("m\nf");  // the last line ended by the end of input
  b.end_input();
  EXPECT_EQ(b.read_lines(3), "FM\n12500\n145500000\n");
  EXPECT_TRUE(b.closed_by_peer());
}

}  // namespace
