// BIOS-style keyboard: 16-bit key codes, scan code in the high byte, character in the low byte.
// getch() gives the character, or 0 and then the scan code for keys without a character.
// Every look at the keyboard first flushes the screen model to the display.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

namespace key {
constexpr uint16_t Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00;
constexpr uint16_t Home = 0x4700, End = 0x4F00, PgUp = 0x4900, PgDn = 0x5100;
constexpr uint16_t Ins = 0x5200, Del = 0x5300;
constexpr uint16_t Enter = 0x1C0D, Esc = 0x011B, Backspace = 0x0E08, CtrlBackspace = 0x0E7F;
constexpr uint16_t Tab = 0x0F09, ShiftTab = 0x0F00;
constexpr uint16_t F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00;
constexpr uint16_t F6 = 0x4000, F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400;
}  // namespace key

// The BIOS code of a typed character (US keyboard scan codes; 0 scan code where unknown).
uint16_t key_for_char(uint8_t ch);

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key can be read at once. Never spins a core: an idle backend sleeps briefly.
  virtual bool key_waiting() = 0;
  // Waits for a key and removes it.
  virtual uint16_t read_key() = 0;
};

// A test keyboard: each key becomes available at its virtual time (ms of the virtual clock).
// Polling an empty keyboard advances the virtual clock by 1 ms. When the script has run dry
// and the program keeps waiting (a read, or polls for `dry_limit_ms` of virtual time),
// it throws ScriptExhausted so a test never hangs.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ScriptedKeyboard : public Keyboard {
 public:
  struct Entry {
    uint16_t code;
    uint64_t at_ms;  // available from this virtual time
  };
  explicit ScriptedKeyboard(uint64_t dry_limit_ms = 120000) : dry_limit_ms_(dry_limit_ms) {}
  // Keys available at once (after the ones already queued).
  ScriptedKeyboard& keys(std::initializer_list<uint16_t> codes);
  // Characters of a text, each as its BIOS code.
  ScriptedKeyboard& type(const std::string& text);
  // One key available from virtual time at_ms.
  ScriptedKeyboard& key_at(uint64_t at_ms, uint16_t code);
  bool key_waiting() override;
  uint16_t read_key() override;
  size_t remaining() const { return script_.size(); }

 private:
  std::deque<Entry> script_;
  uint64_t dry_limit_ms_;
  uint64_t dry_since_ = UINT64_MAX;
};

// The keyboard of the running program.
Keyboard& keyboard();
void set_keyboard(std::unique_ptr<Keyboard> kb);

// Keys from other sources (the graphics window) join the same queue; they are read first.
void inject_key(uint16_t code);
// Called on every keyboard look, for backends that must pump their own events. A read looks
// too, before it takes a key already queued: a pump that queues a key runs again first.
void set_key_pump(std::function<void()> pump);

// The keyboard services as the programs call them (screen flushed first).
// A scan code that getch still owes counts as a waiting key; read_key then gives it as
// scan << 8, so mixed callers neither lose it nor wait for another key.
bool key_waiting();        // BIOS "is a key waiting"
uint16_t read_key();       // BIOS "read key": waits, returns scan << 8 | char
int getch();               // character without echo; 0 then the scan code for extended keys

}  // namespace platform
