// Terminal bytes to BIOS key codes (scan code << 8 | character). Characters get their US scan
// codes, typed Unicode that code page 437 has becomes that byte. Escape sequences go through
// one table, filled from terminfo and then from the fixed sequences below; the PC's codes for
// the Shift, Ctrl and Alt forms follow the BIOS: Alt wins over Ctrl, Ctrl over Shift.
#include <iterator>

#include "platform/terminal/cp437.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal.h"

namespace platform::terminal {
namespace {

constexpr uint16_t kBegin = 0x4C00;  // keypad 5 without NumLock
constexpr uint16_t kAltEnter = 0x1C00;
constexpr size_t kLongestSequence = 16;

// A key's code plain and with each modifier; 0 where the PC had no such key.
struct Forms {
  uint16_t plain, shift, ctrl, alt;
};

constexpr Forms kUp{key::Up, key::Up, 0x8D00, 0x9800};
constexpr Forms kDown{key::Down, key::Down, 0x9100, 0xA000};
constexpr Forms kLeft{key::Left, key::Left, 0x7300, 0x9B00};
constexpr Forms kRight{key::Right, key::Right, 0x7400, 0x9D00};
constexpr Forms kHome{key::Home, key::Home, 0x7700, 0x9700};
constexpr Forms kEnd{key::End, key::End, 0x7500, 0x9F00};
constexpr Forms kPgUp{key::PgUp, key::PgUp, 0x8400, 0x9900};
constexpr Forms kPgDn{key::PgDn, key::PgDn, 0x7600, 0xA100};
constexpr Forms kIns{key::Ins, key::Ins, 0x9200, 0xA200};
constexpr Forms kDel{key::Del, key::Del, 0x9300, 0xA300};
constexpr Forms kKp5{kBegin, kBegin, 0x8F00, 0};

// F1-F10 are 0x3B-0x44, Shift 0x54-0x5D, Ctrl 0x5E-0x67, Alt 0x68-0x71; F11 and F12 apart.
constexpr Forms fkey(int n) {
  if (n == 11) return {0x8500, 0x8700, 0x8900, 0x8B00};
  if (n == 12) return {0x8600, 0x8800, 0x8A00, 0x8C00};
  auto at = [n](int first) { return static_cast<uint16_t>((first + n - 1) << 8); };
  return {at(0x3B), at(0x54), at(0x5E), at(0x68)};
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
uint16_t with_modifier(const Forms& f, int m) {
  int bits = m - 1;
  if (bits & 2) return f.alt;
  if (bits & 4) return f.ctrl;
  if (bits & 1) return f.shift;
  return f.plain;
}

// Keys whose sequences end in a letter: ESC [ x, ESC O x, ESC [ 1 ; m x.
struct LetterKey {
  char final;
  Forms forms;
  bool csi_plain;  // ESC [ x without parameters is this key too
};
const LetterKey kLetterKeys[] = {
    {'A', kUp, true},     {'B', kDown, true},   {'C', kRight, true},  {'D', kLeft, true},
    {'H', kHome, true},   {'F', kEnd, true},    {'E', kKp5, true},    {'P', fkey(1), false},
    {'Q', fkey(2), false}, {'R', fkey(3), false}, {'S', fkey(4), false},
};

// Keys of the form ESC [ n ~ (and rxvt's ESC [ n $ for Shift, ^ for Ctrl, @ for Ctrl+Shift).
struct TildeKey {
  int n;
  Forms forms;
};
const TildeKey kTildeKeys[] = {
    {1, kHome},       {2, kIns},        {3, kDel},        {4, kEnd},        {5, kPgUp},
    {6, kPgDn},       {7, kHome},       {8, kEnd},        {11, fkey(1)},    {12, fkey(2)},
    {13, fkey(3)},    {14, fkey(4)},    {15, fkey(5)},    {17, fkey(6)},    {18, fkey(7)},
    {19, fkey(8)},    {20, fkey(9)},    {21, fkey(10)},   {23, fkey(11)},   {24, fkey(12)},
};

// rxvt and the Linux console send Shift+F3..F10 as F13..F20 (their Shift+F1 and F2 are F11
// and F12, which no terminal tells apart).
const TildeKey kShiftedFKeys[] = {
    {25, fkey(3)}, {26, fkey(4)}, {28, fkey(5)}, {29, fkey(6)},
    {31, fkey(7)}, {32, fkey(8)}, {33, fkey(9)}, {34, fkey(10)},
};

// The keypad in application mode sends ESC O and a letter; each key is the character it
// shows, as in numeric mode (KP Enter is Enter).
const std::pair<char, char> kKeypad[] = {
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'}, {'v', '6'},
    {'w', '7'}, {'x', '8'}, {'y', '9'}, {'n', '.'}, {'k', '+'}, {'m', '-'}, {'j', '*'},
    {'o', '/'}, {'l', ','}, {'X', '='}, {'M', '\r'},
};

// terminfo names of the keys; the extended names (kUP5, ...) carry xterm's modifier.
struct Cap {
  const char* name;
  Forms forms;
};
const Cap kPlainCaps[] = {
    {"kcuu1", kUp},  {"kcud1", kDown}, {"kcub1", kLeft}, {"kcuf1", kRight},
    {"khome", kHome}, {"kend", kEnd},   {"kpp", kPgUp},   {"knp", kPgDn},
    {"kich1", kIns}, {"kdch1", kDel},  {"kbeg", kKp5},   {"kfnd", kHome},
    {"kslt", kEnd},
};
const Cap kModifiedCaps[] = {
    {"kUP", kUp},   {"kDN", kDown}, {"kLFT", kLeft}, {"kRIT", kRight}, {"kHOM", kHome},
    {"kEND", kEnd}, {"kPRV", kPgUp}, {"kNXT", kPgDn}, {"kIC", kIns},    {"kDC", kDel},
};
const std::pair<const char*, char> kKeypadCaps[] = {
    {"kpADD", '+'}, {"kpSUB", '-'}, {"kpMUL", '*'}, {"kpDIV", '/'},
    {"kpDOT", '.'}, {"kpZRO", '0'}, {"kpCMA", ','}, {"kent", '\r'},
};

// Alt with a character: the PC gave the key's scan code alone; the keys of the top row
// (1 to =, scan codes 0x02-0x0D) have codes of their own, 0x78-0x83.
uint16_t alt_code(uint8_t c) {
  if (c == ' ') return 0x3920;
  int scan = key_for_char(c) >> 8;
  if (scan >= 0x02 && scan <= 0x0D) scan += 0x76;
  return static_cast<uint16_t>(scan << 8);
}

}  // namespace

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

KeyDecoder::KeyDecoder(bool utf8, char32_t backspace) : utf8_(utf8), backspace_(backspace) {}

void KeyDecoder::add(const std::string& seq, uint16_t code) {
  // Single bytes are characters; a sequence must start with ESC to be told apart.
  if (seq.size() < 2 || seq[0] != '\033' || code == 0) return;
  table_.emplace(seq, code);
}

uint16_t KeyDecoder::lookup(const std::string& seq) const {
  auto it = table_.find(seq);
  return it == table_.end() ? 0 : it->second;
}

void KeyDecoder::add_terminfo(const std::function<std::string(const char*)>& cap) {
  std::string kbs = cap("kbs");
  if (kbs.size() == 1) backspace_ = static_cast<unsigned char>(kbs[0]);
  for (const Cap& c : kPlainCaps) add(cap(c.name), c.forms.plain);
  // The suffixes are xterm's modifier parameters; no suffix is Shift.
  for (const Cap& c : kModifiedCaps) {
    add(cap(c.name), c.forms.shift);
    for (int m = 3; m <= 7; ++m)
      add(cap((std::string(c.name) + std::to_string(m)).c_str()), with_modifier(c.forms, m));
  }
  add(cap("kri"), kUp.shift);
  add(cap("kind"), kDown.shift);
  add(cap("kcbt"), key::ShiftTab);
  for (const auto& [name, ch] : kKeypadCaps) add(cap(name), bios_code_for_char(ch));
  // Only F1-F12: terminfo numbers the shifted function keys differently per terminal (xterm's
  // F13 is Shift+F1, rxvt's and the console's Shift+F3), so the fixed table has those. The
  // keypad's corner keys (ka1, ...) are left out too: they are digits in application mode.
  for (int n = 1; n <= 12; ++n) add(cap(("kf" + std::to_string(n)).c_str()), fkey(n).plain);
}

void KeyDecoder::add_fixed() {
  const std::string esc = "\033";
  // Every plain form has an Alt form with ESC in front (rxvt's Meta).
  auto plain = [&](const std::string& seq, const Forms& f) {
    add(seq, f.plain);
    add(esc + seq, f.alt);
  };
  for (const LetterKey& k : kLetterKeys) {
    if (k.csi_plain) plain(esc + "[" + k.final, k.forms);
    plain(esc + "O" + k.final, k.forms);
    for (int m = 2; m <= 8; ++m) {
      add(esc + "[1;" + std::to_string(m) + k.final, with_modifier(k.forms, m));
      // Older xterm and VTE put the modifier of F1-F4 in the SS3 form.
      if (!k.csi_plain) add(esc + "O" + std::to_string(m) + k.final, with_modifier(k.forms, m));
    }
  }
  for (const TildeKey& k : kTildeKeys) {
    std::string base = esc + "[" + std::to_string(k.n);
    plain(base + "~", k.forms);
    for (int m = 2; m <= 8; ++m) add(base + ";" + std::to_string(m) + "~", with_modifier(k.forms, m));
    add(base + "$", k.forms.shift);
    add(base + "^", k.forms.ctrl);
    add(base + "@", k.forms.ctrl);
  }
  for (const TildeKey& k : kShiftedFKeys) {
    std::string base = esc + "[" + std::to_string(k.n);
    add(base + "~", k.forms.shift);
    add(base + "^", k.forms.ctrl);
    add(base + "@", k.forms.ctrl);
  }
  // The Linux console: F1-F5, keypad 5, Shift+Tab.
  for (int n = 1; n <= 5; ++n) plain(esc + "[[" + static_cast<char>('A' + n - 1), fkey(n));
  plain(esc + "[G", kKp5);
  add(esc + "\t", key::ShiftTab);
  add(esc + "[Z", key::ShiftTab);
  // rxvt: Shift+arrows ESC [ a-d, Ctrl+arrows ESC O a-d.
  const Forms* arrows[] = {&kUp, &kDown, &kRight, &kLeft};
  for (int i = 0; i < 4; ++i) {
    add(esc + "[" + static_cast<char>('a' + i), arrows[i]->shift);
    add(esc + "O" + static_cast<char>('a' + i), arrows[i]->ctrl);
  }
  // The keypad keys, and with Alt (rxvt's Meta puts ESC in front) the same as Alt with the
  // character the key types in numeric mode, so the keypad's mode never changes a key.
  for (const auto& [letter, ch] : kKeypad) {
    add(esc + "O" + letter, bios_code_for_char(ch));
    add(esc + esc + "O" + letter, ch == '\r' ? kAltEnter : alt_code(static_cast<uint8_t>(ch)));
  }
}

void KeyDecoder::feed_char(char32_t c, std::vector<uint16_t>& out) {
  uint16_t code = bios_code_for_char(c, backspace_);
  if (code != 0) out.push_back(code);
}

void KeyDecoder::feed(uint8_t b, std::vector<uint16_t>& out) {
  if (held_.empty()) {
    if (b == 0x1B || (utf8_ && b >= 0xC2 && b <= 0xF4)) {
      held_.push_back(static_cast<char>(b));
    } else if (!utf8_ || b < 0x80) {
      feed_char(b, out);
    }  // else a stray UTF-8 continuation byte: dropped
    return;
  }
  if (held_[0] != '\033') {
    // The rest of a UTF-8 character.
    if ((b & 0xC0) != 0x80) {
      held_.clear();
      feed(b, out);
      return;
    }
    held_.push_back(static_cast<char>(b));
    unsigned char lead = static_cast<unsigned char>(held_[0]);
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (held_.size() < need) return;
    char32_t c = lead & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < need; ++i) c = (c << 6) | (static_cast<unsigned char>(held_[i]) & 0x3F);
    held_.clear();
    feed_char(c, out);
    return;
  }
  held_.push_back(static_cast<char>(b));
  resolve(out);
}

void KeyDecoder::resolve(std::vector<uint16_t>& out) {
  auto it = table_.lower_bound(held_);
  bool exact = it != table_.end() && it->first == held_;
  auto next = exact ? std::next(it) : it;
  bool longer = next != table_.end() && next->first.compare(0, held_.size(), held_) == 0;
  if (exact && !longer) {
    out.push_back(it->second);
    held_.clear();
    return;
  }
  if (longer) return;

  // Not in the table. ESC ESC: the first was the Esc key, the rest starts afresh.
  const unsigned char first = static_cast<unsigned char>(held_[1]);
  if (first == 0x1B) {
    out.push_back(key::Esc);
    std::string rest = held_.substr(1);
    held_.clear();
    for (char c : rest) feed(static_cast<uint8_t>(c), out);
    return;
  }
  if (held_.size() == 2) {
    held_.clear();
    if (first >= 0x20 && first < 0x7F) {
      if (uint16_t code = alt_code(first)) out.push_back(code);
    } else if (first == 0x7F || first == 8) {
      out.push_back(0x0E00);  // Alt+Backspace
    } else if (first == '\r') {
      out.push_back(kAltEnter);
    } else if (first >= 0x80) {
      feed(first, out);  // Alt with a letter the PC had no Alt form for: the letter
    }
    return;
  }
  // Inside ESC [ or ESC O: parameters and intermediates go on, a final byte ends it.
  const unsigned char last = static_cast<unsigned char>(held_.back());
  if (last < 0x20 || last >= 0x7F) {
    // No sequence holds this byte: what came before is dropped, the byte counts on its own.
    held_.clear();
    feed(last, out);
    return;
  }
  const bool linux_form = first == '[' && held_.size() >= 3 && held_[2] == '[';
  if (linux_form) {
    if (held_.size() == 4) held_.clear();  // ESC [ [ and one letter
    return;
  }
  // rxvt ends its Shift forms in '$', which is an intermediate byte elsewhere.
  if (last >= 0x40 || last == '$' || held_.size() >= kLongestSequence) held_.clear();
}

void KeyDecoder::expire(std::vector<uint16_t>& out) {
  if (held_.empty()) return;
  if (held_[0] != '\033') {
    held_.clear();  // half a UTF-8 character
    return;
  }
  if (held_.size() >= 2 && held_[1] == '\033') {
    out.push_back(key::Esc);
    std::string rest = held_.substr(1);
    held_.clear();
    for (char c : rest) feed(static_cast<uint8_t>(c), out);
    expire(out);
    return;
  }
  if (held_.size() == 1) {
    out.push_back(key::Esc);
  } else if (uint16_t code = lookup(held_)) {
    out.push_back(code);
  }
  held_.clear();
}

}  // namespace platform::terminal
