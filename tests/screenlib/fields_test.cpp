// Field entry: number and date checks, the three editors and the form engine.
#include "screenlib/fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screenlib/frames.h"
#include "screenlib/library.h"
#include "screenlib/video.h"
#include "tests/support/test_env.h"

namespace k = platform::key;

namespace {

struct FieldsTest : ::testing::Test {
  TestEnv env;
  FieldsTest() {
    Reset_Library();
    Calibrate_Delay();
  }
  // The text on the message line, without the centring blanks.
  std::string message() const {
    std::string r = env.row(25);
    size_t b = r.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return r.substr(b, r.find_last_not_of(' ') - b + 1);
  }
  // Frequencies played, without the silences.
  std::vector<int> tones() const {
    std::vector<int> t;
    for (const auto& e : env.speaker.events)
      if (e.hz > 0) t.push_back(e.hz);
    return t;
  }
};

// ---- Check_Date ----

TEST(CheckDate, ValidatesAndRewritesTable) {
  // Guards against accepting impossible dates or losing the MM/DD/YY form.
  struct Row {
    const char* in;
    int ok;
    const char* out;
  } rows[] = {
      {"02/29/92", 1, "02/29/92"}, {"2/29/92", 1, "02/29/92"}, {"02/29/93", 0, nullptr},
      {"02/29/00", 1, "02/29/00"}, {"13/01/90", 0, nullptr},  {"12-31-99", 1, "12/31/99"},
      {" 1 / 5 / 7 ", 1, "01/05/07"}, {"04/31/90", 0, nullptr}, {"00/10/90", 0, nullptr},
      {"01/00/90", 0, nullptr},    {"01/10/100", 0, nullptr}, {"01/10/", 0, nullptr},
      {"//", 0, nullptr},          {"0110", 0, nullptr},      {"01/10/9x", 0, nullptr},
      {"12-31/99", 0, nullptr},    {"", 0, nullptr},          {"000000012/31/99", 1, "12/31/99"},
      {"99999999999/1/1", 0, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    char buf[32];
    std::strcpy(buf, r.in);
    EXPECT_EQ(Check_Date(buf), r.ok);
    if (r.ok) {
      EXPECT_STREQ(buf, r.out);
    }
  }
}

// ---- Num_Pattern_Size and the number checks ----

TEST(NumPattern, SizeAndParts) {
  // Guards against a field width that differs from what the picture holds.
  struct Row {
    const char* pic;
    int size, V, F, P;
  } rows[] = {
      {"DDDD", 4, 0, 4, 0}, {"D", 1, 0, 1, 0},      {"DD.DD", 5, 0, 2, 2}, {"dd.d", 4, 0, 2, 1},
      {"I", 10, 10, 0, 0},  {"5x.DD", 8, 5, 0, 2},  {"3", 3, 3, 0, 0},     {"", 0, 0, 0, 0},
      {".DDD", 4, 0, 0, 3}, {"DDD,0 999", 3, 0, 3, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pic);
    int16_t V = -1, F = -1, P = -1;
    EXPECT_EQ(Num_Pattern_Size(r.pic, V, F, P), r.size);
    EXPECT_EQ(V, r.V);
    EXPECT_EQ(F, r.F);
    EXPECT_EQ(P, r.P);
  }
}

TEST(NumCheck, TypedNumbersTable) {
  // Guards against numbers stored in a form the callers cannot read back, and against
  // the wrong refusal text.
  struct Row {
    const char* text;
    const char* pic;
    float lo, hi;
    NumCheck want;
    const char* out;  // stored form, or the message
  } rows[] = {
      {"145", "DDDD", 0, 2032, Num_Pattern, "Error, entry must fit the pattern 'DDDD'."},
      {"0145", "DDDD", 0, 2032, Num_Ok, "0145"},
      {"2033", "DDDD", 0, 2032, Num_Range, "Error, number must be between 0 and 2032."},
      {"", "DDDD", 0, 2032, Num_Ok, ""},
      {"   ", "DDDD", 0, 2032, Num_Ok, "   "},
      {"12.5", "DD.DD", 0, 99, Num_Ok, "12.50"},
      {"12", "DD.DD", 0, 99, Num_Ok, "12.00"},
      {"12.", "DD.DD", 0, 99, Num_Ok, "12.00"},
      {"1.25", "DD.DD", 0, 99, Num_Pattern, "Error, entry must fit the pattern 'DD.DD'."},
      {"12.345", "DD.DD", 0, 99, Num_Pattern, "Error, entry must fit the pattern 'DD.DD'."},
      {"1.2.", "DD.DD", 0, 99, Num_Bad, "Bad number, please re-enter."},
      {"5-", "D", -9, 9, Num_Bad, "Bad number, please re-enter."},
      {"--5", "D", -9, 9, Num_Bad, "Bad number, please re-enter."},
      {"-", "D", -9, 9, Num_Bad, "Bad number, please re-enter."},
      {"1 2", "DD", 0, 99, Num_Bad, "Bad number, please re-enter."},
      {"-5", "D", -9, 9, Num_Ok, "-5"},
      {"-12", "DD", -9.5f, 9, Num_Range, "Error, number must be between -9.5 and 9."},
      {"007", "3x", 0, 999, Num_Ok, "7"},
      {"000", "3x", 0, 999, Num_Ok, "0"},
      {"-00.5", "2x.D", -9, 9, Num_Ok, "-0.5"},
      {".5", "2x.D", 0, 9, Num_Ok, "0.5"},
      {"12345", "2x.DD", 0, 99999, Num_Pattern, "Error, entry must fit the pattern '2x.DD'."},
      {"9.7", "D", 0, 10, Num_Ok, "9"},
      {" 42", "DD", 0, 99, Num_Ok, "42"},
      {"4a", "DD", 0, 99, Num_Bad, "Bad number, please re-enter."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.text) + " / " + r.pic);
    char buf[32];
    std::strcpy(buf, r.text);
    char msg[128] = "";
    EXPECT_EQ(Check_Num_Entry(buf, r.pic, r.lo, r.hi, msg, sizeof msg), r.want);
    if (r.want == Num_Ok) {
      EXPECT_STREQ(buf, r.out);
    } else {
      EXPECT_STREQ(msg, r.out);
      EXPECT_STREQ(buf, r.text) << "a refused text stays as typed";
    }
  }
}

// ---- Input_Num ----

TEST_F(FieldsTest, InputNumRefusesThenAcceptsWithMessagesAndBeeps) {
  // Guards against the wrong beep for a refusal or a refused number slipping through.
  char value[8] = "";
  Goto_XY(10, 5);
  env.keys.type("145").keys({k::Enter, k::CtrlBackspace}).type("2033");
  env.keys.keys({k::Enter, k::CtrlBackspace}).type("0145").keys({k::Enter});
  Input_Num(value, "DDDD", 0, 2032);
  EXPECT_STREQ(value, "0145");
  EXPECT_EQ(env.text(10, 5, 4), "0145");
  EXPECT_EQ(env.attr(10, 5), VidHigh);
  EXPECT_EQ(tones(), (std::vector<int>{100, 100})) << "two Lo_Mess refusals";
  EXPECT_EQ(message(), "");
}

TEST_F(FieldsTest, InputNumMalformedNumberBeepsHigh) {
  // Guards against a malformed number getting the low beep of the other refusals.
  char value[8] = "";
  env.keys.type("1.2.").keys({k::Enter, k::CtrlBackspace}).type("12.5").keys({k::Enter});
  Input_Num(value, "DD.DD", 0, 99);
  EXPECT_STREQ(value, "12.50");
  EXPECT_EQ(tones(), (std::vector<int>{2000}));
}

TEST_F(FieldsTest, InputNumShowsMessageUntilNextKey) {
  // Guards against a refusal message that disappears before the operator can read it.
  char value[8] = "";
  env.keys.type("145").keys({k::Enter});
  EXPECT_THROW(Input_Num(value, "DDDD", 0, 2032), platform::ScriptExhausted);
  EXPECT_EQ(message(), "Error, entry must fit the pattern 'DDDD'.");
  EXPECT_EQ(env.attr(1, 25), Reverse);
}

TEST_F(FieldsTest, InputNumMinusOnlyWithNegativeMinimum) {
  // Guards against a sign typed into a field that cannot hold it.
  char value[8] = "";
  env.keys.type("-5").keys({k::Enter});
  Input_Num(value, "D", 0, 9);
  EXPECT_STREQ(value, "5");
  EXPECT_EQ(tones(), (std::vector<int>{100}));
  char neg[8] = "";
  env.keys.type("-5").keys({k::Enter});
  Input_Num(neg, "D", -9, 9);
  EXPECT_STREQ(neg, "-5");
}

// ---- Input_Alpha ----

TEST_F(FieldsTest, InputAlphaAllowedSetAndPrintableRefusals) {
  // Guards against characters outside the field's set or unprintable ones getting stored.
  struct Row {
    const char* allowed;
    uint8_t key;
    const char* message;
  } rows[] = {
      {"SN", 'x', "Bad entry 'x', only 'SN' allowed."},
      {"", 0x05, "Bad entry '\x05', only printable set allowed."},
      {"", 0xC8, "Bad entry '\xC8', only printable set allowed."},
      // The long set is cut to 47 characters and "...", the line to 80 columns.
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", '1',
       "Bad entry '1', only 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU...' allowed"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    char value[8] = "";
    env.keys.keys({platform::key_for_char(r.key)});
    EXPECT_THROW(Input_Alpha(5, r.allowed, value), platform::ScriptExhausted);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(env.screen().row_bytes(25).find(r.message) != std::string::npos, true)
        << env.screen().row_bytes(25);
  }
}

TEST_F(FieldsTest, InputAlphaEditingKeys) {
  // Guards against the cursor keys and the erase keys editing the wrong character.
  struct Row {
    const char* name;
    const char* start;
    std::vector<uint16_t> keys;
    const char* want;
  } rows[] = {
      {"type over from the start", "abcde", {'X', 'Y'}, "XYcde"},
      {"del under cursor", "abcde", {k::Right, k::Del}, "acde"},
      {"backspace in a full field cuts at the cursor", "abcde", {k::Right, k::Right, k::Backspace}, "ab"},
      {"backspace in a short field removes before the cursor", "abc", {k::End, k::Backspace}, "ab"},
      {"backspace at the start of a short field", "abc", {k::Backspace}, "abc"},
      {"ins opens a blank", "abc", {k::Right, k::Ins, 'Z'}, "aZbc"},
      {"ins in a full field does nothing", "abcde", {k::Ins}, "abcde"},
      {"ins in a padded field", "ab   ", {k::Ins, 'Z'}, "Zab"},
      {"ctrl+backspace empties", "abcde", {k::Right, k::CtrlBackspace, 'q'}, "q"},
      {"typing past the end fills the gap", "a", {k::Right, k::Right, 'b'}, "a b"},
      {"right stops at the last cell", "", {k::Right, k::Right, k::Right, k::Right, k::Right, k::Right, 'z'}, "    z"},
      {"typing in the last cell stays there", "", {'1', '2', '3', '4', '5', '6'}, "12346"},
      {"end on a full field sits on the last cell", "abcde", {k::End, 'Z'}, "abcdZ"},
      {"left stops at the first cell", "abc", {k::Left, k::Left, 'Q'}, "Qbc"},
      {"home", "abc", {k::Right, k::Right, k::Home, 'Q'}, "Qbc"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    char value[16];
    std::memset(value, 'x', sizeof value);
    std::strcpy(value, r.start);
    for (uint16_t c : r.keys) env.keys.keys({c < 256 ? platform::key_for_char(static_cast<uint8_t>(c)) : c});
    env.keys.keys({k::Enter});
    Goto_XY(3, 4);
    Input_Alpha(5, "", value);
    EXPECT_STREQ(value, r.want);
    for (int i = static_cast<int>(std::strlen(value)) + 1; i <= 5; ++i) EXPECT_EQ(value[i], 0) << i;
    EXPECT_EQ(CurKey, 13);
  }
}

TEST_F(FieldsTest, InputAlphaShowsFieldInReverseThenVidHigh) {
  // Guards against the edited field not being marked or not returning to the value colour.
  char value[8] = "ab";
  Goto_XY(20, 7);
  env.keys.keys({k::Esc});
  Input_Alpha(4, "", value);
  EXPECT_EQ(env.text(20, 7, 4), "ab  ");
  EXPECT_EQ(env.attr(20, 7), VidHigh);
  EXPECT_EQ(env.attr(23, 7), VidHigh);
  EXPECT_EQ(CurKey, 27);
  env.keys.type("c");
  EXPECT_THROW(Input_Alpha(4, "", value), platform::ScriptExhausted);
  EXPECT_EQ(env.text(20, 7, 4), "cb  ");
  EXPECT_EQ(env.attr(20, 7), Reverse);
  EXPECT_EQ(WhereX(), 21);
}

TEST_F(FieldsTest, InputAlphaExitKeysByMode) {
  // Guards against Tab ending a field in mode 1 and other keys not ending it.
  struct Row {
    uint8_t mode;
    uint16_t key;
    bool ends;
  } rows[] = {
      {0, k::Tab, true},  {2, k::Tab, true},   {1, k::Tab, false}, {0, k::Up, true},
      {0, k::PgDn, true}, {0, k::ShiftTab, true}, {1, k::F1, true},  {1, k::Esc, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.mode) << " " << r.key);
    InputAbsolute = r.mode;
    char value[8] = "";
    env.keys.keys({r.key});
    if (r.ends) {
      Input_Alpha(3, "", value);
      EXPECT_EQ(CurKey, static_cast<int16_t>((r.key & 0xFF) ? (r.key & 0xFF) : -(r.key >> 8)));
    } else {
      EXPECT_THROW(Input_Alpha(3, "", value), platform::ScriptExhausted);
    }
  }
}

TEST_F(FieldsTest, ModeOneStripsTrailingBlanksAndTakesHighCharacters) {
  // Guards against mode 1 keeping blanks the caller must not store, or refusing CP437 letters.
  InputAbsolute = 1;
  char value[12] = "ab     ";
  env.keys.keys({k::End, platform::key_for_char(0x82), k::Enter});
  Input_Alpha(10, "", value);
  EXPECT_STREQ(value, "ab\x82");
}

TEST_F(FieldsTest, ModeTwoEndsOnTheLastPosition) {
  // Guards against mode 2 waiting for Enter after the field is full.
  InputAbsolute = 2;
  char value[8] = "";
  env.keys.type("abc");
  Input_Alpha(3, "", value);
  EXPECT_STREQ(value, "abc");
  EXPECT_EQ(CurKey, 13);
  EXPECT_EQ(env.keys.remaining(), 0u);
}

// ---- Input_Date ----

TEST_F(FieldsTest, InputDateTable) {
  // Guards against dates stored in another form or refused dates slipping through.
  struct Row {
    const char* typed;
    const char* want;  // nullptr: refused with the date message
  } rows[] = {
      {"022992", "02/29/92"}, {"022993", nullptr}, {"13/01/90", nullptr},
      {"12-31-99", "12/31/99"}, {"1/2/3", "01/02/03"}, {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    char value[9] = "";
    Goto_XY(5, 5);
    env.keys.type(r.typed).keys({k::Enter});
    if (r.want) {
      Input_Date(value);
      EXPECT_STREQ(value, r.want);
      EXPECT_EQ(env.text(5, 5, 8), (std::string(r.want) + "        ").substr(0, 8));
    } else {
      EXPECT_THROW(Input_Date(value), platform::ScriptExhausted);
      EXPECT_EQ(message(), "Bad Date, re-enter or erase (MM/DD/YY or MMDDYY)");
      EXPECT_EQ(env.text(5, 5, 8), (std::string(r.typed) + "        ").substr(0, 8))
          << "the text typed comes back for correction";
    }
  }
}

// ---- forms ----

struct FormTest : FieldsTest {
  char comment[60] = "";
  char mhz[6] = "";
  char yes[2] = "N";
  int16_t page = 0;
  // One pass of a three-field form; returns what Ent_Control returns.
  int16_t pass(uint8_t exit_flag = 0, uint8_t paging = 0) {
    Ent_Scr(1, 3, 10, " COMMENTO .... ", "A59,", comment);
    Ent_Scr(2, 3, 11, " MHz ......... ", "DDDD,0 2032", mhz);
    Ent_Scr(3, 3, 12, " OK ", "Y", yes);
    return Ent_Control(3, exit_flag, paging, page);
  }
  void run(uint8_t exit_flag = 0, uint8_t paging = 0) {
    FieldLineNum = 0;
    while (pass(exit_flag, paging)) {
    }
  }
};

TEST_F(FormTest, DisplayPassDrawsLabelsAndValues) {
  // Guards against values drawn in the wrong place, colour or justification.
  std::strcpy(mhz, "145");
  std::strcpy(comment, "PONTE");
  FieldLineNum = 0;
  Ent_Scr(1, 3, 10, " COMMENTO .... ", "A59,", comment);
  Ent_Scr(2, 3, 11, " MHz ......... ", "DDDD,0 2032", mhz);
  Ent_Scr(3, 3, 12, " OK ", "Y", yes);
  Ent_Scr(4, 3, 13, " X ", "Q,unknown", yes);
  EXPECT_EQ(env.rows(10, 13), "   COMMENTO .... PONTE\n   MHz .........  145\n   OK N\n");
  EXPECT_EQ(env.attr(3, 11), Normal);
  EXPECT_EQ(env.attr(18, 11), VidHigh);
  EXPECT_EQ(env.attr(21, 11), VidHigh);
  EXPECT_EQ(env.attr(22, 11), 0x07);
}

TEST_F(FormTest, EnterThroughAllFieldsFinishesWithEnter) {
  // Guards against a form that ends early or stores values unpadded or unjustified.
  env.keys.type("PONTE").keys({k::Enter}).type("0145").keys({k::Enter}).type("sy").keys({k::Enter});
  run();
  EXPECT_EQ(CurKey, 13);
  EXPECT_EQ(FieldLineNum, 4);
  EXPECT_EQ(std::string(comment), "PONTE" + std::string(54, ' '));
  EXPECT_STREQ(mhz, "0145");
  EXPECT_STREQ(yes, "Y") << "s is refused, y is stored in upper case";
  EXPECT_EQ(RecChanged, 1);
}

TEST_F(FormTest, NavigationKeysWithoutPaging) {
  // Guards against Down leaving the last field, Tab passing unnoticed, or Esc not ending.
  env.keys.keys({k::Down, k::Down, k::Down, k::Down, k::Tab});
  FieldLineNum = 0;
  std::vector<int> visited;
  EXPECT_THROW(
      {
        while (pass()) visited.push_back(FieldLineNum);
      },
      platform::ScriptExhausted);
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 3, 3, 3}));
  EXPECT_EQ(message(), "Bad key pressed");

  env.keys.keys({k::Down, k::Up, k::Up, k::PgDn, k::PgUp, k::Esc});
  FieldLineNum = 0;
  visited.clear();
  while (pass()) visited.push_back(FieldLineNum);
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 1, 1, 3, 1}));
  EXPECT_EQ(CurKey, 27);
  EXPECT_EQ(FieldLineNum, 4);
  EXPECT_EQ(RecChanged, 0) << "moving through fields changes nothing";
  EXPECT_STREQ(mhz, "") << "an empty number stays empty";
}

TEST_F(FormTest, ExitFlagEndsOnOtherKeys) {
  // Guards against the exit flag being ignored for Tab.
  env.keys.keys({k::Tab});
  run(1);
  EXPECT_EQ(CurKey, 9);
  EXPECT_EQ(FieldLineNum, 4);
}

TEST_F(FormTest, PagingTable) {
  // Guards against page changes that do not finish the page or count the page wrong.
  struct Row {
    std::vector<uint16_t> keys;
    int page;
  } rows[] = {
      {{k::Down, k::Down, k::Down}, 1}, {{k::Up}, -1}, {{k::Down, k::PgDn}, 1},
      {{k::PgUp}, -1},                  {{k::Enter, k::Enter, k::Enter}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.page);
    page = 0;
    for (uint16_t c : r.keys) env.keys.keys({c});
    CurKey = 0;
    run(0, 1);
    EXPECT_EQ(page, r.page);
    EXPECT_EQ(FieldLineNum, 4);
  }
  // A page entered with Up starts on its last field.
  CurKey = Key::Up;
  FieldLineNum = 0;
  env.keys.keys({k::Esc});
  Ent_Scr(1, 3, 10, " COMMENTO .... ", "A59,", comment);
  Ent_Scr(2, 3, 11, " MHz ......... ", "DDDD,0 2032", mhz);
  Ent_Scr(3, 3, 12, " OK ", "Y", yes);
  ASSERT_EQ(Ent_Control(3, 0, 1, page), 1);
  EXPECT_EQ(FieldLineNum, 3);
}

TEST_F(FormTest, EmptyNumberClearsBufferAndChangeIsNoted) {
  // Guards against an erased number leaving digits or blanks that read back as a value.
  std::strcpy(mhz, "0145");
  FieldLineNum = 2;
  env.keys.keys({k::CtrlBackspace, k::Enter});
  Ent_Scr(2, 3, 11, " MHz ......... ", "DDDD,0 2032", mhz);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(mhz[i], 0) << i;
  EXPECT_EQ(RecChanged, 1);
}

TEST_F(FormTest, TextModesControlPadding) {
  // Guards against padding in the modes that must store the text as typed.
  for (uint8_t mode : {0, 1, 2}) {
    SCOPED_TRACE(int(mode));
    InputAbsolute = mode;
    char v[8] = "";
    FieldLineNum = 1;
    env.keys.type("ab").keys({k::Enter});
    Ent_Scr(1, 1, 1, "L ", "A5,", v);
    EXPECT_STREQ(v, mode == 0 ? "ab   " : "ab");
  }
}

}  // namespace
