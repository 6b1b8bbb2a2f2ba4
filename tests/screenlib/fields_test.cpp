// Field entry: number and date checks, the three editors and the form engine.
#include "screenlib/fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screenlib/frames.h"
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

}  // namespace
