// qvnrigd's command line, and what it says when the line or the port cannot be had: a usage
// error is one line and the hint, a start failure a clear line and status 1.
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "common/version.h"
#include "qvnrigd/qvnrigd.h"
#include "tests/support/scratch.h"

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run(std::vector<std::string> args) {
  args.insert(args.begin(), "qvnrigd");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  int status = qvnrigd_run(static_cast<int>(args.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

TEST(QvnrigdOptions, ShortLongAndEqualsFormsSetTheSameOptions) {
  // The forms rigctld's users type (-t, -T) must mean what the long ones do.
  const std::vector<std::vector<std::string>> forms = {
      {"-d", "sim", "-D", "20", "-T", "0.0.0.0", "-t", "4533", "-i", "5"},
      {"--device", "sim", "--delay", "20", "--listen", "0.0.0.0", "--port", "4533", "--idle", "5"},
      {"--device=sim", "--delay=20", "--listen=0.0.0.0", "--port=4533", "--idle=5"},
      {"-dsim", "-D20", "-T0.0.0.0", "-t4533", "-i5"},
  };
  for (const auto& f : forms) {
    std::vector<std::string> args = {"qvnrigd"};
    args.insert(args.end(), f.begin(), f.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::string why;
    auto o = qvnrigd::parse_options(static_cast<int>(argv.size()), argv.data(), why);
    ASSERT_TRUE(o) << f[0] << ": " << why;
    EXPECT_EQ(o->device, "sim");
    EXPECT_EQ(o->delay_ms, 20);
    EXPECT_EQ(o->listen, "0.0.0.0");
    EXPECT_EQ(o->port, 4533);
    EXPECT_EQ(o->idle_s, 5);
  }
  std::string why;
  char name[] = "qvnrigd";
  char* argv[] = {name};
  auto d = qvnrigd::parse_options(1, argv, why);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->delay_ms, 7);
  EXPECT_EQ(d->listen, "127.0.0.1");  // loopback only unless asked
  EXPECT_EQ(d->port, 4532);
  EXPECT_EQ(d->idle_s, 60);
}

TEST(QvnrigdOptions, UsageErrorsAreOneLineAndTheHint) {
  // A wrong option must never start a server on a port or a delay nobody asked for.
  const std::vector<std::vector<std::string>> bad = {
      {"--delay", "0"},  {"--delay", "101"}, {"-D", "7ms"},   {"--port", "65536"},
      {"-t", "-1"},      {"--port"},         {"--bogus"},     {"stray"},
      {"--help=yes"},    {"-d", ""},         {"--listen="},   {"-x"},
      {"--idle", "-1"},  {"--idle", "86401"}, {"-i", "1m"},   {"--idle"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0]);
    Outcome r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(r.err.rfind("qvnrigd: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), "Vedi 'qvnrigd --help'.\n");
  }
}

TEST(QvnrigdOptions, HelpAndVersion) {
  // --version must name the suite's version, --help the options and the defaults.
  for (const char* v : {"--version", "-V"}) {
    Outcome r = run({v});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("qvnrigd ") + qvn::kVersione + "\n");
  }
  Outcome h = run({"-h"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out.rfind("Uso: qvnrigd", 0), 0u);
  for (const char* s : {"--device", "--delay", "--listen", "--port", "127.0.0.1", "4532", "RPRT"})
    EXPECT_NE(h.out.find(s), std::string::npos) << s;
}

TEST(QvnrigdOptions, ALineOrAPortThatCannotBeHadEndsWithStatusOne) {
  // A server that cannot reach its receiver or its port must say so, not serve nothing.
  const ScratchDir scratch("qvnrigd");
  const std::string missing = (scratch / "no-such-folder" / "tty").string();
  Outcome r = run({"--device", missing, "--port", "0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("qvnrigd: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;

  int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  getsockname(taken, reinterpret_cast<sockaddr*>(&a), &len);
  Outcome busy = run({"--device", "sim", "--port", std::to_string(ntohs(a.sin_port))});
  close(taken);
  EXPECT_EQ(busy.status, 1);
  EXPECT_NE(busy.err.find("qvnrigd: non posso ascoltare su 127.0.0.1:"), std::string::npos) << busy.err;
  EXPECT_NE(busy.err.find("porta gia` in uso"), std::string::npos) << busy.err;
  unsetenv("QVN_COM1");
}

}  // namespace
