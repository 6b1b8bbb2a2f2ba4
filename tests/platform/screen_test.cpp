#include <gtest/gtest.h>

#include "platform/terminal/cp437.h"
#include "platform/terminal/keyboard.h"
#include "tests/support/test_env.h"

using platform::Screen;

// Plain output must keep colours and scroll the whole screen at the bottom.
TEST(ScreenModel, PlainOutputKeepsColoursAndScrolls) {
  TestEnv env;
  Screen& s = env.screen();
  s.at(1, 25).attr = 0x47;
  s.move_cursor(1, 25);
  s.write_plain("AB");
  EXPECT_EQ(env.attr(1, 25), 0x47);
  EXPECT_EQ(env.text(1, 25, 2), "AB");
  s.write_plain("\n");
  EXPECT_EQ(env.text(1, 24, 2), "AB");
  EXPECT_EQ(s.cursor_y(), 25);
  EXPECT_EQ(s.cursor_x(), 1);
  s.write_plain("\a");
  EXPECT_EQ(env.speaker.bells(), 1);
}

// A tab blanks up to the next stop of eight columns, on both kinds of output.
TEST(ScreenModel, TabsMoveToTheNextStop) {
  TestEnv env;
  Screen& s = env.screen();
  s.move_cursor(1, 3);
  s.write_plain("ab\tc\t\tZ");
  EXPECT_EQ(env.text(1, 3, 25), "ab      c               Z");
  EXPECT_EQ(s.cursor_x(), 26);
  s.move_cursor(3, 4);
  s.write_console("\tx");
  EXPECT_EQ(env.text(9, 4, 1), "x");
}

// Attribute output stays at column 80; console output wraps to the next row.
TEST(ScreenModel, AttributeOutputStopsAtColumn80ConsoleWraps) {
  TestEnv env;
  Screen& s = env.screen();
  s.move_cursor(79, 3);
  for (char c : std::string("xyz")) s.put_attr(static_cast<uint8_t>(c), 0x1E);
  EXPECT_EQ(env.text(79, 3, 2), "xz");
  EXPECT_EQ(s.cursor_x(), 80);
  s.move_cursor(80, 4);
  s.set_console_attr(0x17);
  s.write_console("pq");
  EXPECT_EQ(env.text(80, 4, 1), "p");
  EXPECT_EQ(env.text(1, 5, 1), "q");
  EXPECT_EQ(env.attr(1, 5), 0x17);
  s.move_cursor(0, 4);  // outside: ignored
  EXPECT_EQ(s.cursor_x(), 2);
}

TEST(Cp437, BoxCharactersRoundTrip) {
  EXPECT_EQ(platform::cp437_to_utf8("\xC9\xCD\xBB\xB1"), "╔═╗▒");
  EXPECT_EQ(platform::utf8_to_cp437("╚║▀"), "\xC8\xBA\xDF");
  EXPECT_EQ(platform::cp437_utf8(0xFF), " ");
}

// A test whose program waits for keys that never come must end, not hang.
TEST(ScriptedKeyboard, DryScriptEndsTheWait) {
  TestEnv env;
  env.keys.type("a");
  env.keys.key_at(500, platform::key::Esc);
  EXPECT_EQ(platform::getch(), 'a');
  EXPECT_FALSE(platform::key_waiting());
  EXPECT_EQ(platform::read_key(), platform::key::Esc);
  EXPECT_GE(env.clock.now_ms(), 500u);
  EXPECT_THROW(platform::read_key(), platform::ScriptExhausted);
  EXPECT_THROW({ while (!platform::key_waiting()) {} }, platform::ScriptExhausted);
}

TEST(ScriptedKeyboard, ExtendedKeysArriveAsZeroThenScanCode) {
  TestEnv env;
  env.keys.keys({platform::key::Up});
  EXPECT_EQ(platform::getch(), 0);
  EXPECT_EQ(platform::getch(), 0x48);
}

// The scan code of an extended key half read by getch must count as waiting, or a polling
// loop leaves it for the next field; read_key must take it, or a drain loop waits forever.
TEST(ScriptedKeyboard, HalfReadExtendedKeyIsStillWaiting) {
  TestEnv env;
  env.keys.keys({platform::key::Up, platform::key::Down});
  EXPECT_EQ(platform::getch(), 0);
  EXPECT_TRUE(platform::key_waiting());
  EXPECT_EQ(platform::getch(), 0x48);
  EXPECT_EQ(platform::getch(), 0);
  EXPECT_EQ(platform::read_key(), platform::key::Down);
  EXPECT_FALSE(platform::key_waiting());
}
