// The PC speaker on Linux: a tone through KIOCSOUND where the terminal is a virtual console
// (tried once at start), otherwise the terminal bell, rung at most once per tone routine
// (a tone rings only when no bell sounded in the last 150 ms).
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

#include "platform/clock/clock.h"
#include "platform/real_backends.h"
#include "platform/terminal/terminal.h"

namespace platform {
namespace {

constexpr long kTimerHz = 1193180;  // the PC's interval timer input clock
constexpr uint64_t kBellGapMs = 150;

volatile sig_atomic_t g_console_fd = -1;

bool tone_works(int fd) { return ioctl(fd, KIOCSOUND, 0) == 0; }

// A descriptor on which KIOCSOUND works, or -1; `owned` says whether it must be closed.
int open_console(bool& owned) {
  owned = false;
  for (int fd : {0, 1})
    if (isatty(fd) && tone_works(fd)) return fd;
  int fd = ::open("/dev/tty0", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && tone_works(fd)) {
    owned = true;
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

class RealSpeaker : public Speaker {
 public:
  RealSpeaker() : fd_(open_console(owned_)) { g_console_fd = fd_; }
  ~RealSpeaker() override {
    no_sound();
    g_console_fd = -1;
    if (owned_) ::close(fd_);
  }
  void sound(int hz) override {
    if (fd_ >= 0) {
      // Below 19 Hz the divisor no longer fits the timer's 16 bits.
      ioctl(fd_, KIOCSOUND, hz >= 19 ? kTimerHz / hz : 0);
      return;
    }
    if (hz <= 0) return;
    uint64_t now = clock().now_ms();
    if (rang_ && now - last_bell_ < kBellGapMs) return;
    bell();
  }
  void no_sound() override {
    if (fd_ >= 0) ioctl(fd_, KIOCSOUND, 0);
  }
  void bell() override {
    terminal::bell();
    rang_ = true;
    last_bell_ = clock().now_ms();
  }

 private:
  bool owned_ = false;
  int fd_;
  bool rang_ = false;
  uint64_t last_bell_ = 0;
};

}  // namespace

namespace terminal {
void silence_speaker() {
  int fd = g_console_fd;
  if (fd >= 0) ioctl(fd, KIOCSOUND, 0);
}
}  // namespace terminal

std::unique_ptr<Speaker> make_real_speaker() { return std::make_unique<RealSpeaker>(); }

}  // namespace platform
