// The key decoder against the bytes real terminals send: a key read as ESC and letters ends a
// scan or a form, so every key of a PC keyboard must come out as its BIOS code, and a
// sequence the decoder does not know must come out as nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal.h"

namespace t = platform::terminal;
namespace key = platform::key;

namespace {

// The decoder as a program on that terminal builds it; the bytes come in one read, and the
// escape delay passes after them.
std::vector<uint16_t> decode(const char* term, const std::string& bytes, bool utf8 = true) {
  t::KeyDecoder d(utf8);
  t::add_terminal_keys(d, term);
  std::vector<uint16_t> out;
  for (unsigned char b : bytes) d.feed(b, out);
  d.expire(out);
  return out;
}

uint16_t ch(char c) { return platform::key_for_char(static_cast<uint8_t>(c)); }

struct KeyCase {
  const char* bytes;
  uint16_t code;
  const char* what;
};

// Keys every terminal below sends alike (numeric keypad, plain characters).
const KeyCase kCommon[] = {
    {"+", ch('+'), "KP+ numeric"},        {"-", ch('-'), "KP- numeric"},
    {"*", ch('*'), "KP* numeric"},        {"/", ch('/'), "KP/ numeric"},
    {"7", ch('7'), "KP7 numeric"},        {"\r", key::Enter, "Enter, KP Enter numeric"},
    {"\x7f", key::Backspace, "Backspace"}, {"\t", key::Tab, "Tab"},
    {"\033[Z", key::ShiftTab, "Shift+Tab"},
    {"\033Ok", ch('+'), "KP+ application"}, {"\033Om", ch('-'), "KP- application"},
    {"\033Oj", ch('*'), "KP* application"}, {"\033Oo", ch('/'), "KP/ application"},
    {"\033OM", key::Enter, "KP Enter application"}, {"\033On", ch('.'), "KP. application"},
    {"\033Op", ch('0'), "KP0 application"}, {"\033Oq", ch('1'), "KP1 application"},
    {"\033Or", ch('2'), "KP2 application"}, {"\033Os", ch('3'), "KP3 application"},
    {"\033Ot", ch('4'), "KP4 application"}, {"\033Ou", ch('5'), "KP5 application"},
    {"\033Ov", ch('6'), "KP6 application"}, {"\033Ow", ch('7'), "KP7 application"},
    {"\033Ox", ch('8'), "KP8 application"}, {"\033Oy", ch('9'), "KP9 application"},
    {"\033[A", key::Up, "Up normal"},     {"\033[B", key::Down, "Down normal"},
    {"\033[C", key::Right, "Right normal"}, {"\033[D", key::Left, "Left normal"},
    {"\033[2~", key::Ins, "Insert, KP0 without NumLock"},
    {"\033[3~", key::Del, "Delete, KP. without NumLock"},
    {"\033[5~", key::PgUp, "PgUp, KP9 without NumLock"},
    {"\033[6~", key::PgDn, "PgDn, KP3 without NumLock"},
    {"\033[17~", key::F6, "F6"},          {"\033[18~", key::F7, "F7"},
    {"\033[19~", key::F8, "F8"},          {"\033[20~", key::F9, "F9"},
    {"\033[21~", key::F10, "F10"},        {"\033[23~", 0x8500, "F11"},
    {"\033[24~", 0x8600, "F12"},          {"\033a", 0x1E00, "Alt+A"},
    {"\033Z", 0x2C00, "Alt+Shift+Z"},     {"\0331", 0x7800, "Alt+1"},
    {"\033\r", 0x1C00, "Alt+Enter"},    {"\033#", 0x7A00, "Alt+Shift+3 is Alt+3"},
    {"\033=", 0x8300, "Alt+="},
};

// PuTTY's default keyboard: F1-F4 as rxvt, Home and End as the VT220.
const KeyCase kPutty[] = {
    {"\033[1~", key::Home, "Home"},       {"\033[4~", key::End, "End"},
    {"\033[11~", key::F1, "F1"},          {"\033[14~", key::F4, "F4"},
    {"\033[15~", key::F5, "F5"},
};

// xterm, VTE and PuTTY in xterm mode, and tmux: xterm's modifier parameters.
const KeyCase kXterm[] = {
    {"\033OA", key::Up, "Up application"}, {"\033OB", key::Down, "Down application"},
    {"\033OC", key::Right, "Right application"}, {"\033OD", key::Left, "Left application"},
    {"\033OH", key::Home, "Home application"}, {"\033OF", key::End, "End application"},
    {"\033[H", key::Home, "Home normal"},  {"\033[F", key::End, "End normal"},
    {"\033OP", key::F1, "F1"},            {"\033OQ", key::F2, "F2"},
    {"\033OR", key::F3, "F3"},            {"\033OS", key::F4, "F4"},
    {"\033[15~", key::F5, "F5"},          {"\033OE", 0x4C00, "KP5 without NumLock"},
    {"\033[E", 0x4C00, "KP5 without NumLock, normal"},
    {"\033[1;2A", key::Up, "Shift+Up"},   {"\033[1;5A", 0x8D00, "Ctrl+Up"},
    {"\033[1;3A", 0x9800, "Alt+Up"},      {"\033[1;5B", 0x9100, "Ctrl+Down"},
    {"\033[1;5D", 0x7300, "Ctrl+Left"},   {"\033[1;5C", 0x7400, "Ctrl+Right"},
    {"\033[1;3D", 0x9B00, "Alt+Left"},    {"\033[1;6A", 0x8D00, "Ctrl+Shift+Up"},
    {"\033[1;7A", 0x9800, "Ctrl+Alt+Up"}, {"\033[1;5H", 0x7700, "Ctrl+Home"},
    {"\033[1;5F", 0x7500, "Ctrl+End"},    {"\033[1;2H", key::Home, "Shift+Home"},
    {"\033[5;5~", 0x8400, "Ctrl+PgUp"},   {"\033[6;5~", 0x7600, "Ctrl+PgDn"},
    {"\033[2;5~", 0x9200, "Ctrl+Insert"}, {"\033[3;5~", 0x9300, "Ctrl+Delete"},
    {"\033[3;3~", 0xA300, "Alt+Delete"},  {"\033[5;3~", 0x9900, "Alt+PgUp"},
    {"\033[1;2P", 0x5400, "Shift+F1"},    {"\033[1;5P", 0x5E00, "Ctrl+F1"},
    {"\033[1;3P", 0x6800, "Alt+F1"},      {"\033[1;2S", 0x5700, "Shift+F4"},
    {"\033[15;2~", 0x5800, "Shift+F5"},   {"\033[21;5~", 0x6700, "Ctrl+F10"},
    {"\033[23;2~", 0x8700, "Shift+F11"},  {"\033[24;5~", 0x8A00, "Ctrl+F12"},
    {"\033[24;3~", 0x8C00, "Alt+F12"},    {"\033O2P", 0x5400, "Shift+F1, older xterm"},
};

// tmux and screen: Home and End as the VT220 had them.
const KeyCase kTmuxScreen[] = {
    {"\033OA", key::Up, "Up application"}, {"\033OD", key::Left, "Left application"},
    {"\033[1~", key::Home, "Home"},       {"\033[4~", key::End, "End"},
    {"\033OP", key::F1, "F1"},            {"\033OS", key::F4, "F4"},
    {"\033[15~", key::F5, "F5"},
};

const KeyCase kLinux[] = {
    {"\033OA", key::Up, "Up application"}, {"\033OD", key::Left, "Left application"},
    {"\033[1~", key::Home, "Home"},       {"\033[4~", key::End, "End"},
    {"\033[[A", key::F1, "F1"},           {"\033[[B", key::F2, "F2"},
    {"\033[[C", key::F3, "F3"},           {"\033[[D", key::F4, "F4"},
    {"\033[[E", key::F5, "F5"},           {"\033[G", 0x4C00, "KP5 without NumLock"},
    {"\033[25~", 0x5600, "Shift+F3"},     {"\033[34~", 0x5D00, "Shift+F10"},
    {"\033\t", key::ShiftTab, "Shift+Tab"},
};

const KeyCase kRxvt[] = {
    {"\033[7~", key::Home, "Home"},       {"\033[8~", key::End, "End"},
    {"\033[11~", key::F1, "F1"},          {"\033[12~", key::F2, "F2"},
    {"\033[13~", key::F3, "F3"},          {"\033[14~", key::F4, "F4"},
    {"\033[15~", key::F5, "F5"},          {"\033[a", key::Up, "Shift+Up"},
    {"\033Oa", 0x8D00, "Ctrl+Up"},        {"\033Od", 0x7300, "Ctrl+Left"},
    {"\033Oc", 0x7400, "Ctrl+Right"},     {"\033[7$", key::Home, "Shift+Home"},
    {"\033[7^", 0x7700, "Ctrl+Home"},     {"\033[8^", 0x7500, "Ctrl+End"},
    {"\033[5^", 0x8400, "Ctrl+PgUp"},     {"\033[3^", 0x9300, "Ctrl+Delete"},
    {"\033[3@", 0x9300, "Ctrl+Shift+Delete"},
    {"\033\033[A", 0x9800, "Alt+Up"},     {"\033\033[7~", 0x9700, "Alt+Home"},
    {"\033\033[11~", 0x6800, "Alt+F1"},   {"\033[11^", 0x5E00, "Ctrl+F1"},
    {"\033[24^", 0x8A00, "Ctrl+F12"},     {"\033[25~", 0x5600, "Shift+F3"},
    {"\033[23$", 0x8700, "Shift+F11"},    {"\033[24$", 0x8800, "Shift+F12"},
};

template <size_t N>
std::pair<const KeyCase*, size_t> rows(const KeyCase (&t)[N]) {
  return {t, N};
}

}  // namespace

TEST(KeyDecoder, EveryKeyOfEachTerminalBecomesItsBiosCode) {
  const std::pair<const char*, std::vector<std::pair<const KeyCase*, size_t>>> terminals[] = {
      {"xterm", {rows(kCommon), rows(kXterm)}},
      {"xterm-256color", {rows(kCommon), rows(kXterm)}},
      {"tmux-256color", {rows(kCommon), rows(kXterm), rows(kTmuxScreen)}},
      {"screen", {rows(kCommon), rows(kTmuxScreen)}},
      {"linux", {rows(kCommon), rows(kLinux)}},
      {"rxvt", {rows(kCommon), rows(kRxvt)}},
      {"putty", {rows(kCommon), rows(kPutty)}},
      {"vte-256color", {rows(kCommon), rows(kXterm)}},
  };
  for (const auto& [term, tables] : terminals) {
    for (const auto& [cases, n] : tables) {
      for (size_t i = 0; i < n; ++i) {
        const KeyCase& c = cases[i];
        SCOPED_TRACE(::testing::Message() << term << ": " << c.what);
        EXPECT_EQ(decode(term, c.bytes), std::vector<uint16_t>{c.code});
      }
    }
  }
}

// rxvt-unicode's keypad, as it sends it (its Meta puts ESC in front). In application mode it
// sends a keypad arrow as the digit's ESC O letter, so the program keeps the keypad numeric:
// there NumLock off must move and NumLock on must type; Alt with a keypad key must never be
// read as Esc (which ends manual tuning) and a key.
TEST(KeyDecoder, RxvtUnicodeKeypadInBothModesAndWithAlt) {
  const KeyCase numeric_numlock_off[] = {
      {"\033[A", key::Up, "KP Up"},          {"\033[B", key::Down, "KP Down"},
      {"\033[D", key::Left, "KP Left"},      {"\033[C", key::Right, "KP Right"},
      {"\033[7~", key::Home, "KP Home"},     {"\033[8~", key::End, "KP End"},
      {"\033[5~", key::PgUp, "KP PgUp"},     {"\033[6~", key::PgDn, "KP PgDn"},
      {"\033[2~", key::Ins, "KP Ins"},       {"\033[3~", key::Del, "KP Del"},
      {"\033Ox", ch('8'), "Shift+KP Up types the digit, as Shift did on the PC"},
  };
  const KeyCase numeric_numlock_on[] = {
      {"8", ch('8'), "KP8"}, {"2", ch('2'), "KP2"}, {"4", ch('4'), "KP4"}, {"6", ch('6'), "KP6"},
      {"7", ch('7'), "KP7"}, {"1", ch('1'), "KP1"}, {"9", ch('9'), "KP9"}, {"3", ch('3'), "KP3"},
      {"0", ch('0'), "KP0"}, {".", ch('.'), "KP."}, {"+", ch('+'), "KP+"}, {"-", ch('-'), "KP-"},
      {"*", ch('*'), "KP*"}, {"/", ch('/'), "KP/"}, {"\r", key::Enter, "KP Enter"},
  };
  // Left by another program: the arrows cannot be told from the digits, and type them.
  const KeyCase application[] = {
      {"\033Ox", ch('8'), "KP8, or KP Up"},   {"\033Or", ch('2'), "KP2, or KP Down"},
      {"\033Ow", ch('7'), "KP7, or KP Home"}, {"\033Oy", ch('9'), "KP9, or KP PgUp"},
      {"\033Ok", ch('+'), "KP+"},             {"\033OM", key::Enter, "KP Enter"},
  };
  const KeyCase alt[] = {
      {"\033\033[A", 0x9800, "Alt+KP Up"},       {"\033\033[B", 0xA000, "Alt+KP Down"},
      {"\033\033[D", 0x9B00, "Alt+KP Left"},     {"\033\033[C", 0x9D00, "Alt+KP Right"},
      {"\033\033[7~", 0x9700, "Alt+KP Home"},    {"\033\033[8~", 0x9F00, "Alt+KP End"},
      {"\033\033[5~", 0x9900, "Alt+KP PgUp"},    {"\033\033[6~", 0xA100, "Alt+KP PgDn"},
      {"\0338", 0x7F00, "Alt+KP8 numeric"},       {"\033\033Ox", 0x7F00, "Alt+KP8 application"},
      {"\033+", 0x8300, "Alt+KP+ numeric"},       {"\033\033Ok", 0x8300, "Alt+KP+ application"},
      {"\033-", 0x8200, "Alt+KP- numeric"},       {"\033\033Om", 0x8200, "Alt+KP- application"},
      {"\033\r", 0x1C00, "Alt+KP Enter numeric"}, {"\033\033OM", 0x1C00, "Alt+KP Enter application"},
      {"\033\033Ou", 0x7C00, "Alt+KP5 application"},
  };
  const std::pair<const char*, std::pair<const KeyCase*, size_t>> groups[] = {
      {"numeric, NumLock off", rows(numeric_numlock_off)},
      {"numeric, NumLock on", rows(numeric_numlock_on)},
      {"application", rows(application)},
      {"Alt", rows(alt)},
  };
  for (const char* term : {"rxvt-unicode", "rxvt-unicode-256color", "rxvt"}) {
    for (const auto& [group, table] : groups) {
      for (size_t i = 0; i < table.second; ++i) {
        const KeyCase& c = table.first[i];
        SCOPED_TRACE(::testing::Message() << term << ", " << group << ": " << c.what);
        EXPECT_EQ(decode(term, c.bytes), std::vector<uint16_t>{c.code});
      }
    }
  }
}

// The program's own keypad mode: keypad_xmit must leave the keypad numeric (DECKPNM) and keep
// the cursor-key mode the terminfo keys are written for.
TEST(KeyDecoder, KeypadXmitLeavesTheKeypadNumeric) {
  const std::pair<const char*, const char*> cases[] = {
      {"\033=", "\033>"},                     // rxvt, rxvt-unicode
      {"\033[?1h\033=", "\033[?1h\033>"},     // xterm, tmux, screen
      {"\033[?1h", "\033[?1h"},               // cursor keys only
      {"", ""},
  };
  for (const auto& [smkx, want] : cases) EXPECT_EQ(t::numeric_keypad_xmit(smkx), want) << smkx;
}

TEST(KeyDecoder, TerminfoComesFirst) {
  // rxvt's entry says ESC O A is Ctrl+Shift+Up (its Up is ESC [ A); elsewhere it is Up.
  EXPECT_EQ(decode("rxvt", "\033OA"), std::vector<uint16_t>{0x8D00});
  EXPECT_EQ(decode("xterm", "\033OA"), std::vector<uint16_t>{key::Up});
  t::KeyDecoder d;
  d.add("\033[99~", key::F7);
  d.add_fixed();
  d.add("\033[99~", key::F8);  // a later source does not override
  EXPECT_EQ(d.lookup("\033[99~"), key::F7);
  // Without an entry the fixed table alone decodes.
  EXPECT_EQ(decode("no-such-terminal", "\033[A"), std::vector<uint16_t>{key::Up});
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const struct {
    const char* bytes;
    std::vector<uint16_t> keys;
    const char* what;
  } cases[] = {
      {"\033[99~", {}, "an unknown tilde key"},
      {"\033[99~+", {ch('+')}, "the key after it still counts"},
      {"\033[1;9A", {}, "a modifier the PC had not"},
      {"\033[200~", {}, "bracketed paste start"},
      {"\033[?1;2c", {}, "a terminal's answer"},
      {"\033[<0;12;5M", {}, "a mouse report"},
      {"\033O9Z", {}, "an unknown SS3 key"},
      {"\033[[Z", {}, "an unknown console key"},
      {"\033[9$x", {ch('x')}, "an rxvt-style Shift form the table lacks ends at its $"},
      {"\033[12\033[A", {key::Up}, "a sequence cut by the next one"},
      {"\033[", {}, "half a sequence when the delay ends"},
      {"\033[1;", {}, "half a modifier sequence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode("xterm", c.bytes), c.keys);
  }
}

TEST(KeyDecoder, EscAloneCountsOnceTheDelayPasses) {
  t::KeyDecoder d;
  t::add_terminal_keys(d, "xterm");
  std::vector<uint16_t> out;
  d.feed(0x1B, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.holding());
  // The rest of a sequence may come in a later read, within the delay.
  d.feed('[', out);
  d.feed('A', out);
  EXPECT_EQ(out, std::vector<uint16_t>{key::Up});
  out.clear();
  d.feed(0x1B, out);
  d.expire(out);
  EXPECT_EQ(out, std::vector<uint16_t>{key::Esc});
  EXPECT_FALSE(d.holding());
  // Two Esc presses read together, and Esc before a key.
  EXPECT_EQ(decode("xterm", "\033\033"), (std::vector<uint16_t>{key::Esc, key::Esc}));
  EXPECT_EQ(decode("xterm", "\033\033[B"), (std::vector<uint16_t>{0xA000}));
  EXPECT_EQ(decode("xterm", "\033\033x"), (std::vector<uint16_t>{key::Esc, 0x2D00}));
}

TEST(KeyDecoder, CharactersFollowTheLocale) {
  EXPECT_EQ(decode("xterm", "\xC3\xA9" "a"), (std::vector<uint16_t>{0x0082, 0x1E61}));  // é a
  EXPECT_EQ(decode("xterm", "\xE2\x94\x80"), std::vector<uint16_t>{0x00C4});          // ─
  EXPECT_EQ(decode("xterm", "\xE9", false), std::vector<uint16_t>{0x0082});           // Latin-1 é
  EXPECT_EQ(decode("xterm", "\xA9" "a"), std::vector<uint16_t>{0x1E61});   // stray byte dropped
  EXPECT_EQ(decode("xterm", "\xC3" "a"), std::vector<uint16_t>{0x1E61});   // cut character
  EXPECT_EQ(decode("xterm", "\xE2\x82\xAC"), std::vector<uint16_t>{});     // € has no byte
}

// Line noise or a terminal's reports must never leave the decoder stuck: after the delay
// nothing is held and the next key reads as it should, whatever came before.
TEST(KeyDecoder, GarbageNeverSwallowsTheNextKey) {
  t::KeyDecoder d;
  t::add_terminal_keys(d, "xterm");
  const char alphabet[] = "\033\033\033[[O;;0123456789~$^@ABZakqx\r\t\x7f\x01\x80\xC3\xE2\xFF";
  uint32_t rng = 2026;
  std::vector<uint16_t> out;
  for (int round = 0; round < 2000; ++round) {
    int n = 1 + round % 40;
    for (int i = 0; i < n; ++i) {
      rng = rng * 1103515245u + 12345u;
      d.feed(static_cast<uint8_t>(alphabet[(rng >> 16) % (sizeof alphabet - 1)]), out);
    }
    d.expire(out);
    ASSERT_FALSE(d.holding()) << "round " << round;
    out.clear();
    for (unsigned char b : std::string("\033[B")) d.feed(b, out);
    ASSERT_EQ(out, std::vector<uint16_t>{key::Down}) << "round " << round;
    out.clear();
  }
}
