// The qvnsim program as a separate process on a pseudo-terminal, reached through the real
// termios backend (QVN_COM1 and the UART registers), and its exit status and messages.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/real_backends.h"
#include "platform/serial/serial.h"
#include "tests/support/receiver_ways.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous limits for a loaded machine; nothing here measures speed.
constexpr auto kPatience = 10s;

using ways::Qvnsim;

std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Waits until the file holds at least n lines.
std::vector<std::string> wait_lines(const fs::path& file, size_t n) {
  auto end = std::chrono::steady_clock::now() + kPatience;
  std::vector<std::string> v;
  while ((v = lines_of(file)).size() < n && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(5ms);
  return v;
}

bool is_reply(uint8_t b) { return (b >= 'A' && b <= 'P') || b == '%'; }

// A temporary folder, QVN_COM1 pointing into it and the real serial factory; all undone after.
class QvnsimPty : public ::testing::Test {
 protected:
  void SetUp() override {
    link_ = dir_ / "rx";
    log_ = dir_ / "sim.log";
    if (const char* old = getenv("QVN_COM1")) old_com1_ = old;
    setenv("QVN_COM1", link_.c_str(), 1);
    platform::set_serial_factory(platform::make_device_serial_factory());
  }
  void TearDown() override {
    platform::set_serial_factory(nullptr);
    if (old_com1_)
      setenv("QVN_COM1", old_com1_->c_str(), 1);
    else
      unsetenv("QVN_COM1");
  }

  // The exchanges of the link, step by step as the main program makes them.
  static void send_command(const std::string& cmd) {
    platform::outp(0x3FC, 0x01);
    for (char c : cmd) platform::outp(0x3F8, static_cast<uint8_t>(c));
    platform::outp(0x3F8, '\r');
  }
  // Asks for the level and polls the data register until a reply byte shows (0 if none).
  static uint8_t ask_level(uint8_t before = 0) {
    platform::outp(0x3FC, 0x01);
    platform::outp(0x3F8, 'Y');
    platform::outp(0x3F8, '\r');
    platform::outp(0x3FC, 0x02);
    auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
      uint8_t b = platform::inp(0x3F8);
      if (is_reply(b) && b != before) return b;
      std::this_thread::sleep_for(2ms);
    }
    return 0;
  }

  ScratchDir dir_{"qvnsim"};
  fs::path link_, log_;
  std::optional<std::string> old_com1_;
};

TEST_F(QvnsimPty, TermiosLinkReachesTheSimulatorAndTheLevelComesBack) {
  // Guards against the real path failing anywhere between the UART registers and the
  // simulator: termios setup, raw bytes, the register, the symbolic link and the log.
  fs::create_symlink(dir_ / "gone", link_);  // a stale link from an earlier run is replaced
  Qvnsim sim({"--pty", link_.string(), "--log", log_.string()});
  std::string slave = sim.first_line();
  ASSERT_FALSE(slave.empty());
  EXPECT_EQ(fs::read_symlink(link_), slave);

  ASSERT_EQ(platform::bios_serial_init(0, 0xC7), "");
  send_command("T0145.500.0N");
  EXPECT_EQ(ask_level(), 'N');  // the built-in plan's 2 m simplex signal
  send_command("T0092.700.0W");
  EXPECT_EQ(ask_level('N'), 'P');  // an FM broadcaster, on the same open line

  auto log = wait_lines(log_, 6);
  ASSERT_EQ(log.size(), 6u);
  const std::regex rows[] = {
      std::regex(R"((\d+) T0145\.500\.0N\\r)"), std::regex(R"((\d+) Y\\r)"),
      std::regex(R"((\d+) > N)"),               std::regex(R"((\d+) T0092\.700\.0W\\r)"),
      std::regex(R"((\d+) Y\\r)"),              std::regex(R"((\d+) > P)"),
  };
  long last = 0;
  std::vector<long> ms;
  for (size_t i = 0; i < log.size(); ++i) {
    SCOPED_TRACE(log[i]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(log[i], m, rows[i]));
    ms.push_back(std::stol(m[1]));
    EXPECT_GE(ms.back(), last);
    last = ms.back();
  }
  // Paced as the wire: "Y", CR and the reply are three characters of about 2.29 ms each.
  EXPECT_GE(ms[2] - ms[1], 6);

  EXPECT_EQ(sim.stop(SIGTERM), 0);
  EXPECT_FALSE(fs::is_symlink(link_));  // TERM removes the link
}

TEST_F(QvnsimPty, FixedLevelAndFaultsReachTheLine) {
  // Guards against --level or --fault being parsed but not given to the engine, and INT
  // leaving the link behind.
  Qvnsim sim({"--pty", link_.string(), "--level", "C", "--fault", "garbage", "--no-pacing"});
  ASSERT_FALSE(sim.first_line().empty());
  int fd = open(link_.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  auto request = [&] {
    EXPECT_EQ(write(fd, "Y\r", 2), 2);
    pollfd p{fd, POLLIN, 0};
    uint8_t b = 0;
    if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) == 1) {
      EXPECT_EQ(read(fd, &b, 1), 1);
    }
    return b;
  };
  EXPECT_EQ(request(), 'C');
  uint8_t spoiled = request();
  EXPECT_FALSE(is_reply(spoiled)) << int{spoiled};
  EXPECT_EQ(request(), 'C');
  close(fd);
  EXPECT_EQ(sim.stop(SIGINT), 0);
  EXPECT_FALSE(fs::is_symlink(link_));
}

TEST_F(QvnsimPty, ReplyDelayHoldsEachReplyBack) {
  // Guards against --reply-delay being parsed but not applied: the reply leaves no sooner
  // than the delay after the request has crossed the line.
  Qvnsim sim({"-p", link_.string(), "-L", "K", "-r", "150", "-l", log_.string()});
  ASSERT_FALSE(sim.first_line().empty());
  ASSERT_EQ(platform::bios_serial_init(0, 0xC7), "");
  EXPECT_EQ(ask_level(), 'K');
  auto log = wait_lines(log_, 2);
  ASSERT_EQ(log.size(), 2u);
  const long asked = std::stol(log[0]), answered = std::stol(log[1]);
  EXPECT_NE(log[1].find("> K"), std::string::npos);
  EXPECT_GE(answered - asked, 150);
}

TEST_F(QvnsimPty, DeviceModeServesUntilTheLineIsLost) {
  // Guards against --device not serving at all, or spinning or hanging once the device goes
  // away instead of ending with status 1.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);  // the child must not hold it
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  char slave[128];
  ASSERT_EQ(ptsname_r(master, slave, sizeof slave), 0);
  Qvnsim sim({"--device", slave, "--level", "K"});
  // Input sent before the device is set up is flushed, so ask until the answer comes.
  uint8_t b = 0;
  auto end = std::chrono::steady_clock::now() + kPatience;
  while (b != 'K' && std::chrono::steady_clock::now() < end) {
    ASSERT_EQ(write(master, "Y\r", 2), 2);
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) == 1) {
      ASSERT_EQ(read(master, &b, 1), 1);
    }
  }
  EXPECT_EQ(b, 'K');
  close(master);
  EXPECT_EQ(sim.wait(), 1);
  EXPECT_NE(sim.read_all(true).find("la linea non risponde piu`"), std::string::npos);
}

TEST_F(QvnsimPty, StartUpFailuresExitWithStatus2) {
  // Guards against a bad command line or band plan starting a simulator that serves the
  // wrong plan, or failing with a status scripts cannot tell apart.
  std::ofstream(dir_ / "bad.txt") << "# plan\n145.5 N 12000 N\n145.6 N 12000 Z\n";
  struct Row {
    std::vector<std::string> args;
    const char* says;
  };
  const Row rows[] = {
      {{"--pty", link_.string(), "--bogus"}, "--bogus"},
      {{"--pty", link_.string(), "--band", (dir_ / "bad.txt").string()}, "riga 3"},
      {{"--pty", link_.string(), "--band", (dir_ / "none.txt").string()}, "file inesistente"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.says);
    Qvnsim sim(r.args);
    EXPECT_EQ(sim.wait(), 2);
    EXPECT_NE(sim.read_all(true).find(r.says), std::string::npos);
    EXPECT_EQ(sim.read_all(false), "");
    EXPECT_FALSE(fs::exists(link_));
  }
  Qvnsim help({"--help"});
  EXPECT_EQ(help.wait(), 0);
  std::string text = help.read_all(false);
  for (const char* opt : {"--pty", "--device", "--band", "--log", "--level", "--fault", "silent",
                          "garbage", "noise", "stale", "--no-pacing", "--help"})
    EXPECT_NE(text.find(opt), std::string::npos) << opt;
}

}  // namespace
