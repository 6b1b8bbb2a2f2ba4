// A broken line opens itself again only onto its own device. The simulator on its
// pseudo-terminal is killed under the signal meter, its link left as it was; another program
// then gets the dead one's pseudo-terminal number, with its own settings and a line typed
// ahead. For 3 s the meter keeps asking: that terminal keeps its settings and its input and
// gets no byte, through the termios port and through Hamlib (a rig model on that path), and
// row 25 says the path leads elsewhere. A simulator started again on the path is reached by
// itself.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/real_backends.h"
#include "platform/terminal/keyboard.h"
#include "ports/ports.h"
#include "qvnmain/link.h"
#include "qvnmain/smt.h"
#include "tests/support/receiver_ways.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A terminal of another program: canonical input without echo at 38400 bit/s, and a line
// typed ahead that nobody has read yet.
class Stranger {
 public:
  static constexpr const char* kTyped = "ls -l\n";
  ~Stranger() { release(); }

  // Holds `slave` open while its own program still runs, so that once that program and the
  // port have let go of it, its number is given to nobody before take() asks for it.
  bool reserve(const std::string& slave) {
    reserved_ = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return reserved_ >= 0;
  }

  // Lets the reserved number go and opens pseudo-terminals until one is `slave`, for up to
  // `patience`; false when another program got that number meanwhile.
  bool take(const std::string& slave, std::chrono::milliseconds patience) {
    if (reserved_ >= 0) close(std::exchange(reserved_, -1));
    const auto end = Clock::now() + patience;
    while (master_ < 0 && Clock::now() < end) {
      std::vector<int> others;
      for (int i = 0; i < 32 && master_ < 0; ++i) {
        const int m = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128];
        if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, name, sizeof name) != 0) {
          if (m >= 0) close(m);
          break;
        }
        (slave == name ? master_ : others.emplace_back()) = m;
      }
      for (int m : others) close(m);
      if (master_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (master_ < 0) return false;
    fd_ = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (fd_ < 0 || tcgetattr(fd_, &t) != 0) return false;
    t.c_lflag |= ICANON;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return false;
    settings_ = settings();
    return write(master_, kTyped, std::strlen(kTyped)) == static_cast<ssize_t>(std::strlen(kTyped));
  }
  void release() {
    for (int* fd : {&fd_, &master_, &reserved_})
      if (*fd >= 0) close(std::exchange(*fd, -1));
  }

  termios settings() const {
    termios t{};
    tcgetattr(fd_, &t);
    return t;
  }
  bool settings_kept() const {
    const termios now = settings();
    return now.c_iflag == settings_.c_iflag && now.c_oflag == settings_.c_oflag &&
           now.c_cflag == settings_.c_cflag && now.c_lflag == settings_.c_lflag &&
           cfgetispeed(&now) == cfgetispeed(&settings_) && cfgetospeed(&now) == cfgetospeed(&settings_) &&
           std::memcmp(now.c_cc, settings_.c_cc, sizeof now.c_cc) == 0;
  }
  // The line typed ahead, as it waits to be read.
  std::string input() const {
    int n = 0;
    ioctl(fd_, FIONREAD, &n);
    std::string s(static_cast<size_t>(std::max(n, 0)), '\0');
    pollfd p{fd_, POLLIN, 0};
    if (n > 0 && poll(&p, 1, 0) > 0) s.resize(static_cast<size_t>(std::max<ssize_t>(read(fd_, s.data(), s.size()), 0)));
    return s;
  }
  // What reached the program's screen side: written to this terminal by anyone.
  std::string written() const {
    std::string s;
    char buf[256];
    for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    return s;
  }

 private:
  int master_ = -1, fd_ = -1, reserved_ = -1;
  termios settings_{};
};

enum class Name { termios, hamlib };

// A rig model on the path: Hamlib's TS-2000 writes "ID;" and "FA;" when it opens.
constexpr const char* kRigPrefix = "hamlib:2014:";

class Reopen : public ::testing::TestWithParam<Name> {};

TEST_P(Reopen, AnotherProgramsTerminalUnderTheDeadOnesNumberIsNeverTouched) {
  // Guards against a line opened again by itself onto whatever its path leads to: another
  // program's terminal set to 4800 bit/s raw, its typed-ahead input flushed, bytes written to
  // it, every second; and against a restarted simulator no longer reached.
  TestEnv env;
  ways::Receiver r;
  r.emitters = {{1450500, 'N', 12000, 10}};
  ways::ReceiverWay rx(ways::Way::pty, r);
  ASSERT_EQ(rx.problem(), "");
  std::error_code ec;
  const std::string slave = fs::read_symlink(rx.path(), ec).string();
  ASSERT_FALSE(ec) << rx.path();
  if (GetParam() == Name::hamlib) {
    ports::register_backends();
    setenv("QVN_COM1", (kRigPrefix + rx.path().string()).c_str(), 1);
    platform::set_serial_factory(platform::make_device_serial_factory());  // the port made anew
  }
  Stranger stranger;
  ASSERT_TRUE(stranger.reserve(slave)) << slave;
  link_reset();
  rs232.rit = 7;
  init_porta();

  // gave_up: no stranger could be had; the meter ends and the test is skipped.
  enum { running, killed, held, restarted, reached, gave_up } phase = running;
  bool taken = false, kept = false;
  std::string input, written, said_while_held;
  Clock::time_point since = Clock::now();
  const Clock::time_point give_up = since + std::chrono::seconds(60);
  platform::set_key_pump([&] {
    const auto now = Clock::now();
    if (now > give_up) {
      platform::inject_key(platform::key::Esc);
      return;
    }
    switch (phase) {
      case running:
        if (now - since >= std::chrono::milliseconds(1500)) {
          rx.kill();
          phase = killed;
          since = now;
        }
        break;
      case killed:
        // Once the line is said broken, the termios port has let go of the dead pseudo-terminal;
        // the rig port lets go of it at its next try, about a second later, which take() waits for.
        if (rs232.state().kind != LineState::Kind::broken) break;
        taken = stranger.take(slave, std::chrono::seconds(10));
        if (!taken) {
          // The pump is called again before the meter reads this ESC: a second try then could
          // take a stranger that the ending meter never asks, a failure instead of a skip.
          phase = gave_up;
          platform::inject_key(platform::key::Esc);
          return;
        }
        phase = held;
        since = Clock::now();  // the 3 s of the hold start once the stranger is there
        break;
      case held:
        said_while_held = rs232.state().text;
        if (now - since < std::chrono::seconds(3)) break;
        kept = stranger.settings_kept();
        written = stranger.written();
        input = stranger.input();
        stranger.release();
        rx.restart();
        phase = restarted;
        since = now;
        break;
      case restarted:
        // The termios port then answers again; Hamlib at least tries the path once more.
        if (GetParam() == Name::termios ? rs232.state().kind == LineState::Kind::working
                                        : rs232.state().text.find("altro dispositivo") == std::string::npos) {
          phase = reached;
          platform::inject_key(platform::key::Esc);
        }
        break;
      case reached:
      case gave_up:
        break;
    }
  });
  smitter();
  platform::set_key_pump(nullptr);
  if (!taken) GTEST_SKIP() << "another program holds " << slave;
  EXPECT_TRUE(kept) << "the terminal's settings were changed";
  EXPECT_EQ(input, Stranger::kTyped) << "the typed-ahead input was taken or flushed";
  EXPECT_EQ(written, "") << "bytes were written to the terminal";
  EXPECT_NE(said_while_held.find("ora porta a un altro dispositivo"), std::string::npos) << said_while_held;
  EXPECT_EQ(phase, reached) << rs232.state().text;
}

INSTANTIATE_TEST_SUITE_P(Names, Reopen, ::testing::Values(Name::termios, Name::hamlib),
                         [](const auto& i) { return std::string(i.param == Name::termios ? "Termios" : "Hamlib"); });

}  // namespace
