// The terminal's keyboard: bytes read from standard input, decoded into BIOS key codes by the
// terminal's KeyDecoder (curses reads no input). An ESC held for a longer sequence waits the
// escape delay. A caller polling in a tight loop sleeps a few ms in poll() per look; a
// blocking read sleeps until a byte, a signal or the escape delay comes.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <ctime>

#include <deque>
#include <langinfo.h>

#include "platform/real_backends.h"
#include "platform/terminal/terminal.h"

// Last, so its macros (getch, clear, ...) cannot reach the platform headers.
#include <curses.h>
#include <term.h>

namespace platform {

namespace terminal {

bool add_terminal_keys(KeyDecoder& d, const char* term) {
  TERMINAL* saved = cur_term;
  if (term != nullptr) {
    int err = 0;
    if (setupterm(term, STDOUT_FILENO, &err) != OK) {
      set_curterm(saved);
      d.add_fixed();
      return false;
    }
  }
  d.add_terminfo([](const char* name) -> std::string {
    const char* s = tigetstr(name);
    return s != nullptr && s != reinterpret_cast<const char*>(-1) ? s : "";
  });
  if (term != nullptr) {
    TERMINAL* mine = set_curterm(saved);
    del_curterm(mine);
  }
  d.add_fixed();
  return true;
}

}  // namespace terminal

namespace {

constexpr int kIdleWaitMs = 10;
constexpr int64_t kEscDelayUs = 25000;
// Less than this between two looks is a polling loop; a scanner's shortest step (two pacing
// pauses of 1 ms) is longer.
constexpr int64_t kTightLoopUs = 1000;

int64_t mono_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool utf8_locale() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard() : decoder_(utf8_locale()) {
    // The cursor keys in the mode the terminfo key strings are written for (the display keeps
    // the keypad itself numeric).
    keypad(stdscr, TRUE);
    terminal::add_terminal_keys(decoder_);
  }

  bool key_waiting() override {
    terminal::catch_up();
    read_pending();
    // A caller that looks again at once is idling in a polling loop (a menu): it sleeps a
    // little in poll. One that works between looks (a scanner) is not slowed down.
    if (queue_.empty() && mono_us() - last_look_us_ < kTightLoopUs) {
      wait_input(decoder_.holding() ? std::min(kIdleWaitMs, esc_wait_ms()) : kIdleWaitMs);
      terminal::catch_up();
      read_pending();
    }
    last_look_us_ = mono_us();
    return !queue_.empty();
  }

  uint16_t read_key() override {
    while (queue_.empty()) {
      // After shutdown nothing can be typed any more: Esc leaves whatever still waits.
      if (!terminal::active()) return key::Esc;
      terminal::catch_up();
      read_pending();
      if (queue_.empty()) wait_input(decoder_.holding() ? esc_wait_ms() : -1);
    }
    uint16_t c = queue_.front();
    queue_.pop_front();
    return c;
  }

 private:
  // Sleeps until input arrives, a signal comes (a size change) or the time is up.
  static void wait_input(int timeout_ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) &&
        !(p.revents & POLLIN)) {
      // The terminal is gone: end as a hang-up would.
      raise(SIGHUP);
    }
  }

  // What is left of the escape delay since the last byte, at least 1 ms.
  int esc_wait_ms() const {
    int64_t left = kEscDelayUs - (mono_us() - last_byte_us_);
    return left <= 0 ? 1 : static_cast<int>((left + 999) / 1000);
  }

  // Reads and decodes what input is there without waiting; a sequence held past the escape
  // delay is settled.
  void read_pending() {
    if (!terminal::active()) return;
    std::vector<uint16_t> keys;
    for (;;) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, 0) != 1 || !(p.revents & POLLIN)) break;
      unsigned char buf[256];
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      // End of input or a read error: the terminal hung up (a pty gives EIO).
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) raise(SIGHUP);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], keys);
      last_byte_us_ = mono_us();
    }
    if (decoder_.holding() && mono_us() - last_byte_us_ >= kEscDelayUs) decoder_.expire(keys);
    queue_.insert(queue_.end(), keys.begin(), keys.end());
  }

  terminal::KeyDecoder decoder_;
  std::deque<uint16_t> queue_;
  int64_t last_look_us_ = 0;  // when key_waiting last returned
  int64_t last_byte_us_ = 0;  // when the last byte came
};

}  // namespace

std::unique_ptr<Keyboard> make_terminal_keyboard() { return std::make_unique<TerminalKeyboard>(); }

}  // namespace platform
