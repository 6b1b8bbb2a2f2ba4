// Terminal keys as BIOS key codes (scan code << 8 | character). Function keys go through one
// table; characters get their US scan codes, and typed Unicode that code page 437 has becomes
// that byte. A caller polling in a tight loop sleeps a few ms in poll() per look, so an idle
// menu stays cheap.
#include <poll.h>

#include <csignal>
#include <ctime>

#include <deque>
#include <utility>

#include "platform/cp437.h"
#include "platform/real_backends.h"
#include "platform/terminal.h"

// Last, so its macros (getch, clear, ...) cannot reach the platform headers.
#include <curses.h>

namespace platform {
namespace terminal {
namespace {

struct FunctionKey {
  int curses;
  uint16_t bios;
};

const FunctionKey kFunctionKeys[] = {
    {KEY_UP, key::Up},           {KEY_DOWN, key::Down},         {KEY_LEFT, key::Left},
    {KEY_RIGHT, key::Right},     {KEY_HOME, key::Home},         {KEY_END, key::End},
    {KEY_PPAGE, key::PgUp},      {KEY_NPAGE, key::PgDn},        {KEY_IC, key::Ins},
    {KEY_DC, key::Del},          {KEY_ENTER, key::Enter},       {KEY_BACKSPACE, key::Backspace},
    {KEY_BTAB, key::ShiftTab},
    // Keypad and the alternative names some terminals send for the same keys.
    {KEY_A1, key::Home},         {KEY_A3, key::PgUp},           {KEY_B2, 0x4C00},
    {KEY_C1, key::End},          {KEY_C3, key::PgDn},           {KEY_FIND, key::Home},
    {KEY_SELECT, key::End},
    {KEY_F(1), key::F1},         {KEY_F(2), key::F2},           {KEY_F(3), key::F3},
    {KEY_F(4), key::F4},         {KEY_F(5), key::F5},           {KEY_F(6), key::F6},
    {KEY_F(7), key::F7},         {KEY_F(8), key::F8},           {KEY_F(9), key::F9},
    {KEY_F(10), key::F10},       {KEY_F(11), 0x8500},           {KEY_F(12), 0x8600},
    // Shift+F1..F10 arrive as F13..F22.
    {KEY_F(13), 0x5400},         {KEY_F(14), 0x5500},           {KEY_F(15), 0x5600},
    {KEY_F(16), 0x5700},         {KEY_F(17), 0x5800},           {KEY_F(18), 0x5900},
    {KEY_F(19), 0x5A00},         {KEY_F(20), 0x5B00},           {KEY_F(21), 0x5C00},
    {KEY_F(22), 0x5D00},
};

}  // namespace

uint16_t bios_code_for_function_key(int curses_key) {
  for (const FunctionKey& k : kFunctionKeys)
    if (k.curses == curses_key) return k.bios;
  return 0;
}

uint16_t bios_code_for_char(char32_t c, char32_t backspace) {
  switch (c) {
    case 27: return key::Esc;
    case '\r':
    case '\n': return key::Enter;
    // Where Backspace sends DEL, Ctrl+Backspace sends BS.
    case 8: return backspace == 127 ? key::CtrlBackspace : key::Backspace;
    case 127: return key::Backspace;
    case '\t': return key::Tab;
    default: break;
  }
  if (c >= 1 && c <= 26) {
    // Ctrl+letter: the letter's scan code with the control character.
    uint16_t letter = key_for_char(static_cast<uint8_t>('a' + c - 1));
    return static_cast<uint16_t>((letter & 0xFF00) | c);
  }
  if (c >= 1 && c < 128) return key_for_char(static_cast<uint8_t>(c));
  int b = unicode_to_cp437(c);
  return b > 0 ? static_cast<uint16_t>(b) : 0;
}

int curses_key_by_name(const std::string& name) {
  for (int k = KEY_MIN; k <= KEY_MAX; ++k) {
    const char* n = keyname(k);
    if (n && name == n) return k;
  }
  return -1;
}

}  // namespace terminal

namespace {

const std::pair<const char*, int> kAnsiKeys[] = {
    {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN},  {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN},  {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
    {"\033[H", KEY_HOME},  {"\033[F", KEY_END},   {"\033OH", KEY_HOME},  {"\033OF", KEY_END},
    {"\033[1~", KEY_HOME}, {"\033[4~", KEY_END},  {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},
    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[Z", KEY_BTAB},
};

constexpr int kIdleWaitMs = 10;
// Less than this between two looks is a polling loop; a scanner's shortest step (two pacing
// pauses of 1 ms) is longer.
constexpr int64_t kTightLoopUs = 1000;

int64_t mono_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard() {
    keypad(stdscr, TRUE);
    set_escdelay(25);
    // Curses knows only the forms terminfo lists (often the application-mode ones), but keys
    // typed before it switches the keypad on (at start, after a child program) come in the
    // normal-mode forms: both are taken.
    for (const auto& [seq, code] : kAnsiKeys) define_key(seq, code);
    const char* kbs = tigetstr("kbs");
    if (kbs != nullptr && kbs != reinterpret_cast<const char*>(-1) && kbs[0] && !kbs[1])
      backspace_ = static_cast<unsigned char>(kbs[0]);
  }

  bool key_waiting() override {
    terminal::catch_up();
    bool found = !queue_.empty() || read_pending();
    // A caller that looks again at once is idling in a polling loop (a menu): it sleeps a
    // little in poll. One that works between looks (a scanner) is not slowed down.
    if (!found && mono_us() - last_look_us_ < kTightLoopUs) {
      wait_input(kIdleWaitMs);
      terminal::catch_up();
      found = read_pending();
    }
    last_look_us_ = mono_us();
    return found;
  }

  uint16_t read_key() override {
    while (queue_.empty()) {
      // After shutdown nothing can be typed any more: Esc leaves whatever still waits.
      if (!terminal::active()) return key::Esc;
      terminal::catch_up();
      if (!read_pending()) wait_input(-1);
    }
    uint16_t c = queue_.front();
    queue_.pop_front();
    return c;
  }

 private:
  // Sleeps until input arrives, a signal comes (a size change) or the time is up.
  static void wait_input(int timeout_ms) {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) &&
        !(p.revents & POLLIN)) {
      // The terminal is gone: end as a hang-up would.
      raise(SIGHUP);
    }
  }

  // Reads what input is there without waiting, until one key with a BIOS code is queued;
  // false when none is there. Curses keeps bytes of its own, so it is asked before any poll.
  bool read_pending() {
    for (;;) {
      if (!terminal::active()) return false;
      wtimeout(stdscr, 0);
      wint_t wc = 0;
      int rc = wget_wch(stdscr, &wc);
      if (rc == ERR) return false;
      uint16_t code = 0;
      if (rc == KEY_CODE_YES) {
        if (wc == KEY_RESIZE) {
          terminal::resized();
          continue;
        }
        code = terminal::bios_code_for_function_key(static_cast<int>(wc));
      } else {
        code = terminal::bios_code_for_char(static_cast<char32_t>(wc), backspace_);
      }
      if (code != 0) {
        queue_.push_back(code);
        return true;
      }
    }
  }

  std::deque<uint16_t> queue_;
  char32_t backspace_ = 127;  // the byte the terminal's Backspace key sends
  int64_t last_look_us_ = 0;  // when key_waiting last returned
};

}  // namespace

std::unique_ptr<Keyboard> make_terminal_keyboard() { return std::make_unique<TerminalKeyboard>(); }

}  // namespace platform
