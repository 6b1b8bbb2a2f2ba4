// The keyboard fields: what a typed sequence gives, which keys beep, how a field paints
// itself, the refusal of fields too long for their buffer, and the cancelled notice.
#include "qvnmain/in_dati.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/grafica.h"
#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"
#include "tests/support/test_env.h"

namespace {

namespace key = platform::key;

using Keys = std::vector<uint16_t>;

// The BIOS codes of typed characters, after any keys given first.
Keys typed(const std::string& text, Keys first = {}) {
  for (unsigned char ch : text) first.push_back(platform::key_for_char(ch));
  return first;
}

void script(TestEnv& env, const Keys& ks) {
  for (uint16_t k : ks) env.keys.keys({k});
}

TEST(InNumInt, TypedSequences) {
  // Guards against out-of-range values getting through, BACKSPACE at the start doing harm,
  // and wrong keys not beeping (an arrow is two characters, so two beeps).
  struct Case {
    const char* name;
    Keys keys;
    int lo, hi;
    int result;
    int bells;
  };
  const Case cases[] = {
      {"700 fills the field, is out of range and is asked again", typed("70012\r"), 1, 600, 12, 0},
      {"ENTER alone is 0, below the lower limit", typed("\r5\r"), 1, 600, 5, 0},
      {"a full field ends without ENTER", typed("600"), 1, 600, 600, 0},
      {"BACKSPACE at the start beeps and changes nothing", typed("\b4\r"), 1, 600, 4, 1},
      {"BACKSPACE removes the last digit", typed("12\b5\r"), 1, 600, 15, 0},
      {"a letter beeps", typed("x3\r"), 1, 600, 3, 1},
      {"an arrow key beeps twice", typed("3\r", {key::Up}), 1, 600, 3, 2},
      {"an extended key whose scan code looks like a digit is no digit", typed("3\r", {0x3000}),
       1, 600, 3, 2},
      {"ESC beeps and gives -1", typed("1\x1b"), 1, 600, -1, 1},
      {"ENTER alone gives 0 where 0 is allowed", typed("\r"), 0, 9, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    script(env, c.keys);
    gotoxy(67, 19);
    EXPECT_EQ(in_num_int(3, c.lo, c.hi, 14, 2), c.result);
    EXPECT_EQ(env.speaker.bells(), c.bells);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

TEST(InNumInt, RepaintsTheFieldEmptyForANewAttempt) {
  // Guards against digits of a refused attempt staying in the field.
  TestEnv env;
  env.keys.type("7001\r");
  gotoxy(10, 5);
  EXPECT_EQ(in_num_int(3, 1, 600, 14, 1), 1);
  EXPECT_EQ(env.text(10, 5, 1), "1");
  EXPECT_EQ(env.attr(10, 5), 0x1E);  // typed digit: fore on back
  EXPECT_EQ(env.text(11, 5, 1), " ");
  EXPECT_EQ(env.attr(11, 5), 0x0F);  // the next position: highlighted blank
  EXPECT_EQ(env.attr(12, 5), 0x11);  // the rest: the field's background
  EXPECT_EQ(env.attr(13, 5), 0x07);
}

TEST(InStr, TypedSequences) {
  // Guards against a length-1 field waiting for ENTER, BACKSPACE at the start doing harm, and
  // ESC leaving anything but "ESC" in the buffer.
  struct Case {
    const char* name;
    int len;
    Keys keys;
    int result;
    std::string text;
    int bells;
    size_t left;  // keys still unread
  };
  const Case cases[] = {
      {"length 1: a character ends the field at once", 1, typed("sX"), 1, "s", 0, 1},
      {"length 1: ENTER alone gives the empty text", 1, typed("\r"), 1, "", 0, 0},
      {"length 1: ESC", 1, typed("\x1b"), -1, "ESC", 1, 0},
      {"BACKSPACE removes the last character", 4, typed("12\b5\r"), 1, "15", 0, 0},
      {"BACKSPACE at the start beeps and changes nothing", 4, typed("\bab\r"), 1, "ab", 1, 0},
      {"text is kept as typed", 4, typed("aB.7"), 1, "aB.7", 0, 0},
      // An extended key is 0 and a scan code: stored, the 0 would end the text and fill a
      // one-character answer, and the scan code would wait for the next field.
      {"length 1: an arrow beeps twice and is not the answer", 1, typed("N", {key::Up}), 1,
       "N", 2, 0},
      {"arrows between characters are not stored", 4,
       typed("b\r", {key::Left, platform::key_for_char('a'), key::Right}), 1, "ab", 4, 0},
      {"a typed character 0xE0 is a character", 1, {0x00E0}, 1, "\xE0", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    script(env, c.keys);
    char buf[81] = "old";
    gotoxy(70, 21);
    EXPECT_EQ(in_str(buf, c.len, 4, 2), c.result);
    EXPECT_EQ(std::string(buf), c.text);
    EXPECT_EQ(env.speaker.bells(), c.bells);
    EXPECT_EQ(env.keys.remaining(), c.left);
  }
}

TEST(InStr, BackspaceBlanksTheCellInTheFieldColour) {
  // Guards against a removed character staying visible.
  TestEnv env;
  env.keys.type("ab\b");
  env.keys.keys({key::Esc});
  char buf[81];
  gotoxy(5, 3);
  in_str(buf, 4, 14, 1);
  EXPECT_EQ(env.text(5, 3, 1), "a");
  EXPECT_EQ(env.text(6, 3, 1), " ");
  EXPECT_EQ(env.attr(5, 3), 0x1E);
}

TEST(Fields, TooLongForTheBufferAreRefusedWithoutReadingKeys) {
  // Guards against a field longer than its buffer reading keys (an overflow).
  struct Case {
    const char* name;
    const char* message;
    bool text;
  };
  const Case cases[] = {
      {"numeric, 21 digits", "La stringa al massimo puo` essere di 20 caratteri", false},
      {"text, 81 characters", "La stringa al massimo puo` essere di 80 caratteri", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    env.keys.type("1\r");
    char buf[81] = "";
    const uint64_t t0 = env.clock.now_ms();
    const int r = c.text ? in_str(buf, 81, 14, 2) : in_num_int(21, 0, 9, 14, 2);
    EXPECT_EQ(r, -1);
    if (c.text) {
      EXPECT_EQ(std::string(buf), "ERRORE stringa max 80 caratteri.");
    }
    EXPECT_NE(env.text(2, 25, 78).find(c.message), std::string::npos);
    EXPECT_EQ(env.attr(40, 25), 0x4E);
    EXPECT_EQ(env.speaker.bells(), 1);
    EXPECT_EQ(env.clock.now_ms() - t0, 1000u);
    EXPECT_EQ(env.keys.remaining(), 2u);
  }
}

TEST(Annulla, TellsTheEntryWasCancelledAndTakesOneWholeKey) {
  // Guards against the notice waiting for ENTER only, or half an extended key reaching the
  // next field.
  for (uint16_t k : {uint16_t{'q'}, key::Enter, key::Up}) {
    SCOPED_TRACE(k);
    TestEnv env;
    env.keys.keys({k, '5'});
    gotoxy(3, 3);
    vis_25("vecchio", 14, 4);
    annulla();
    EXPECT_EQ(env.speaker.bells(), 1);
    EXPECT_EQ(env.text(2, 25, 78), std::string(78, ' '));
    EXPECT_EQ(platform::getch(), '5');
  }
}

TEST(Annulla, ShowsTheNoticeWhileWaiting) {
  // Guards against the notice missing, or shown in the wrong colours, while it waits.
  struct Watch : platform::NullDisplay {
    void flush(const platform::Screen& s) override {
      text = s.text(2, 25, 78);
      attr = s.attr_at(2, 25);
    }
    std::string text;
    uint8_t attr = 0;
  };
  TestEnv env;
  auto d = std::make_unique<Watch>();
  Watch& watch = *d;
  platform::set_display(std::move(d));
  env.keys.keys({'q'});
  annulla();
  EXPECT_EQ(watch.text, std::string(13, ' ') +
                            "Inserimento dati ANNULLATO.     ENTER per continuare." +
                            std::string(12, ' '));
  EXPECT_EQ(watch.attr, 0x4E);
}

TEST(Inkey, ReturnsTheWholeKeyCode) {
  // Guards against inkey giving only the character byte.
  TestEnv env;
  env.keys.keys({key::Up, key::Enter});
  EXPECT_EQ(inkey(), key::Up);
  EXPECT_EQ(inkey(), key::Enter);
}

}  // namespace
