// Keyboard facade, the US scan-code table and the scripted test keyboard.
#include "platform/terminal/keyboard.h"

#include <cctype>

#include "platform/clock/clock.h"
#include "platform/terminal/display.h"

namespace platform {
namespace {

std::unique_ptr<Keyboard> g_keyboard;
std::deque<uint16_t> g_injected;
std::function<void()> g_pump;
int g_pending_scan = -1;  // second half of an extended key for getch

// Scan codes of the US keyboard for the printable characters.
uint8_t scan_for(uint8_t ch) {
  static const char* rows[] = {
      "1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const char* shifted[] = {
      "!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
  if (ch == ' ') return 0x39;
  if (ch == 13) return 0x1C;
  if (ch == 27) return 0x01;
  if (ch == 8) return 0x0E;
  if (ch == 9) return 0x0F;
  for (int r = 0; r < 4; ++r)
    for (int i = 0; rows[r][i]; ++i)
      if (rows[r][i] == ch || shifted[r][i] == ch) return static_cast<uint8_t>(first[r] + i);
  return 0;
}

}  // namespace

uint16_t key_for_char(uint8_t ch) { return static_cast<uint16_t>(scan_for(ch) << 8 | ch); }

ScriptedKeyboard& ScriptedKeyboard::keys(std::initializer_list<uint16_t> codes) {
  for (uint16_t c : codes) script_.push_back({c, 0});
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::type(const std::string& text) {
  for (unsigned char c : text) script_.push_back({key_for_char(c), 0});
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::key_at(uint64_t at_ms, uint16_t code) {
  script_.push_back({code, at_ms});
  return *this;
}

bool ScriptedKeyboard::key_waiting() {
  uint64_t now = clock().now_ms();
  if (!script_.empty()) {
    dry_since_ = UINT64_MAX;
    if (script_.front().at_ms <= now) return true;
  } else {
    if (dry_since_ == UINT64_MAX) dry_since_ = now;
    if (now - dry_since_ > dry_limit_ms_) throw ScriptExhausted("key script ran dry");
  }
  clock().pause_ms(1);
  return false;
}

uint16_t ScriptedKeyboard::read_key() {
  if (script_.empty()) throw ScriptExhausted("key script ran dry at a key read");
  uint64_t now = clock().now_ms();
  if (script_.front().at_ms > now) clock().pause_ms(static_cast<int64_t>(script_.front().at_ms - now));
  uint16_t c = script_.front().code;
  script_.pop_front();
  return c;
}

Keyboard& keyboard() {
  if (!g_keyboard) g_keyboard = std::make_unique<ScriptedKeyboard>();
  return *g_keyboard;
}

void set_keyboard(std::unique_ptr<Keyboard> kb) {
  g_keyboard = std::move(kb);
  g_injected.clear();
  g_pending_scan = -1;
}

void inject_key(uint16_t code) { g_injected.push_back(code); }
void set_key_pump(std::function<void()> pump) { g_pump = std::move(pump); }

bool key_waiting() {
  flush();
  // The scan code of an extended key half read by getch is still waiting, as it did for DOS.
  if (g_pending_scan >= 0) return true;
  if (g_pump) g_pump();
  if (!g_injected.empty()) return true;
  return keyboard().key_waiting();
}

uint16_t read_key() {
  flush();
  // The rest of an extended key half read by getch: its code without the character.
  if (g_pending_scan >= 0) {
    uint16_t c = static_cast<uint16_t>(g_pending_scan << 8);
    g_pending_scan = -1;
    return c;
  }
  for (;;) {
    if (g_pump) g_pump();
    if (!g_injected.empty()) {
      uint16_t c = g_injected.front();
      g_injected.pop_front();
      return c;
    }
    if (!g_pump) return keyboard().read_key();
    // With a pump (graphics window) keys may come from either side: poll both.
    if (keyboard().key_waiting()) return keyboard().read_key();
  }
}

int getch() {
  if (g_pending_scan >= 0) {
    int s = g_pending_scan;
    g_pending_scan = -1;
    return s;
  }
  uint16_t k = read_key();
  uint8_t ch = static_cast<uint8_t>(k & 0xFF);
  // 0xE0 marks an extended key only with a scan code; without one it is a typed character.
  if (ch == 0 || (ch == 0xE0 && (k >> 8) != 0)) {
    g_pending_scan = k >> 8;
    return 0;
  }
  return ch;
}

}  // namespace platform
