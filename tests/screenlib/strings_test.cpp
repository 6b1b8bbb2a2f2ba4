// String routines with 1-based positions.
#include "screenlib/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Builders: the text each leaves in its destination (one buffer, so an overrun shows).
TEST(Strings, BuildersTable) {
  // Guards against justification that shifts by one or keeps the wrong end of a long text.
  struct Row {
    const char* name;
    // Takes the destination and passes back the routine's own return value, so the loop can check
    // the returned pointer as well as the text.
    std::function<char*(char*)> run;
    // Exact text, blanks included. Centring "abc" in 8 leaves 5 blanks, 2 on the left and 3 on the
    // right; Copy from position 4 of "ABCDE" finds two characters, however large the count.
    const char* want;
  } rows[] = {
      {"Cen odd blank right", [](char* d) { return Cen("abc", d, 8); }, "  abc   "},
      {"Cen exact", [](char* d) { return Cen("abc", d, 3); }, "abc"},
      {"Cen cut", [](char* d) { return Cen("ABCDE", d, 3); }, "ABC"},
      {"Cen empty", [](char* d) { return Cen("", d, 3); }, "   "},
      {"Cen of two in 80", [](char* d) { return Cen("ab", d, 80); },
       "                                       ab                                       "},
      {"LJ pads", [](char* d) { return LJ("ab", d, 4); }, "ab  "},
      {"LJ cuts", [](char* d) { return LJ("ABCDE", d, 3); }, "ABC"},
      {"LJ width 0", [](char* d) { return LJ("ABCDE", d, 0); }, ""},
      {"RJ pads", [](char* d) { return RJ("ab", d, 4); }, "  ab"},
      {"RJ keeps the tail", [](char* d) { return RJ("ABCDE", d, 3); }, "CDE"},
      {"Rpt", [](char* d) { return Rpt("ab", d, 3); }, "ababab"},
      {"Rpt 0", [](char* d) { return Rpt("ab", d, 0); }, ""},
      {"Rpt negative", [](char* d) { return Rpt("ab", d, -2); }, ""},
      {"Copy to the end", [](char* d) { return Copy("ABCDE", 4, 10, d); }, "DE"},
      {"Copy past the end", [](char* d) { return Copy("ABCDE", 6, 1, d); }, ""},
      {"Copy last", [](char* d) { return Copy("ABCDE", 5, 1, d); }, "E"},
      {"Copy middle", [](char* d) { return Copy("ABCDE", 2, 3, d); }, "BCD"},
      {"Copy count 0", [](char* d) { return Copy("ABCDE", 2, 0, d); }, ""},
  };
  for (const Row& r : rows) {
    // Names the row in a failure message; EXPECT checks do not stop the loop, so the later rows
    // still run.
    SCOPED_TRACE(r.name);
    char buf[128];
    // With no zero byte in the fill, a routine that forgets its terminator leaves '#' behind its
    // text. The zero-width and zero-count rows need this most, as their whole result is a
    // terminator at buf[0].
    std::memset(buf, '#', sizeof buf);
    // This check also makes the call, so it has to come before the comparison of the text.
    EXPECT_EQ(r.run(buf), buf);
    EXPECT_STREQ(buf, r.want);
  }
}

// Each edit works in place and counts from 1. Past the end the routines differ: Insert at 9 in
// "AB" appends directly, while Replace at 3 in "A" fills the gap with a blank and gives "A X".
TEST(Strings, EditorsTable) {
  // Guards against edits that lose the tail, run past the end or miss the terminator.
  struct Row {
    const char* name;
    // The Erase_White row splits its literal after \x01 because a hex escape takes in every hex
    // digit that follows, and 'c' is one.
    const char* start;
    std::function<void(char*)> run;
    const char* want;
  } rows[] = {
      {"Delete to the end", "ABCDE", [](char* t) { Delete(t, 4, 2); }, "ABC"},
      {"Delete past the end", "ABCDE", [](char* t) { Delete(t, 4, 9); }, "ABC"},
      {"Delete beyond", "ABCDE", [](char* t) { Delete(t, 6, 1); }, "ABCDE"},
      {"Delete inside", "ABCDE", [](char* t) { Delete(t, 2, 2); }, "ADE"},
      {"Delete first", "ABCDE", [](char* t) { Delete(t, 1, 1); }, "BCDE"},
      {"Insert front", ".5", [](char* t) { Insert("0", t, 1); }, "0.5"},
      {"Insert inside", "ABCD", [](char* t) { Insert("xy", t, 3); }, "ABxyCD"},
      {"Insert at end", "AB", [](char* t) { Insert("x", t, 3); }, "ABx"},
      {"Insert beyond appends", "AB", [](char* t) { Insert("x", t, 9); }, "ABx"},
      {"Replace with gap", "A", [](char* t) { Replace("X", t, 3); }, "A X"},
      {"Replace inside keeps tail", "ABCD", [](char* t) { Replace("XY", t, 2); }, "AXYD"},
      {"Replace grows", "ABC", [](char* t) { Replace("XYZ", t, 2); }, "AXYZ"},
      {"Replace at end+1", "AB", [](char* t) { Replace("X", t, 3); }, "ABX"},
      {"Erase_White", " a\tb \x01" "c ", [](char* t) { Erase_White(t); }, "abc"},
      {"Erase_White keeps high codes", "\xB0 \xB0", [](char* t) { Erase_White(t); }, "\xB0\xB0"},
      {"Erase_White_Begin", "  a b ", [](char* t) { Erase_White_Begin(t); }, "a b "},
      {"Erase_White_End", "  a b \t ", [](char* t) { Erase_White_End(t); }, "  a b"},
      {"Erase_White_End all blank", "   ", [](char* t) { Erase_White_End(t); }, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    // Goes in after the fill, so '#' follows the start text's terminator. Inserting "x" at the end
    // of "AB" overwrites that terminator, and without a new one the text would run on into '#'.
    std::strcpy(buf, r.start);
    r.run(buf);
    EXPECT_STREQ(buf, r.want);
  }
}

TEST(Strings, SearchesAndTestsTable) {
  // Guards against off-by-one positions and tests that miss blanks or empty texts.
  struct Row {
    const char* name;
    // The calls run while the table is built, before the loop starts. Positions count from 1, with
    // 0 for not found. Two results are easily misread: "aab" gives 0 although "aaab" holds it at
    // position 2, and Common_Chars gives 0, not 1, when only one of two characters is in the set.
    int got, want;
  } rows[] = {
      {"Pos in empty", Pos('-', ""), 0},
      {"Pos first", Pos('-', "-5"), 1},
      {"Pos later", Pos('.', "12.5"), 3},
      {"Pos missing", Pos('x', "abc"), 0},
      {"Str_Pos found", Str_Pos("*", "DATA/*.*", 0), 6},
      {"Str_Pos case", Str_Pos("dat", "xDATA", 1), 2},
      {"Str_Pos case kept", Str_Pos("dat", "xDATA", 0), 0},
      {"Str_Pos empty piece", Str_Pos("", "abc", 0), 0},
      {"Str_Pos empty text", Str_Pos("a", "", 0), 0},
      {"Str_Pos does not back up", Str_Pos("aab", "aaab", 0), 0},
      {"Str_Pos whole", Str_Pos("abc", "abc", 0), 1},
      {"Num_Chars", Num_Chars('.', "1.2.3"), 2},
      {"Num_Chars none", Num_Chars('.', ""), 0},
      {"Num_Decs", Num_Decs("12.340"), 3},
      {"Num_Decs no point", Num_Decs("12"), 0},
      {"Num_Decs second point", Num_Decs("1.2.3"), 2},
      {"Num_Ints signed", Num_Ints("-12.3"), 2},
      {"Num_Ints no point", Num_Ints("0145"), 4},
      {"Is_Text blanks", Is_Text("   "), 0},
      {"Is_Text empty", Is_Text(""), 0},
      {"Is_Text high code", Is_Text(" \xB0"), 1},
      {"Str_IsInt empty", Str_IsInt(""), 0},
      {"Str_IsInt digits", Str_IsInt("0123"), 1},
      {"Str_IsInt sign", Str_IsInt("-1"), 0},
      {"Common_Chars all", Common_Chars("AB", "ABC"), 2},
      {"Common_Chars one missing", Common_Chars("AD", "ABC"), 0},
      {"Common_Chars empty text", Common_Chars("", "ABC"), 0},
      {"Common_Chars empty set", Common_Chars("A", ""), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.got, r.want);
  }
}

// Every step works on what the previous one left in t, so one wrong result also upsets the checks
// after it.
TEST(Strings, InPlaceJustifyAndEditorsReturnTheirText) {
  // Guards against routines that callers chain failing to hand back their buffer.
  char t[16] = "  ab  ";
  // The inner call turns the text into "ab  " and the outer one trims it to "ab"; the nesting
  // works only because the inner call returns its buffer.
  EXPECT_EQ(Erase_White_End(Erase_White_Begin(t)), t);
  EXPECT_STREQ(t, "ab");
  // Position 3 is just behind "ab", so this appends and leaves "abc" for the justify calls.
  EXPECT_EQ(Replace("c", t, 3), t);
  // With one buffer, the text has to move two places right before the blanks are written, or they
  // would overwrite its start.
  EXPECT_STREQ(RJ(t, t, 5), "  abc") << "the same buffer as source and destination";
  // The leading blanks count as text: five characters in a width of 6 get one blank on the right.
  EXPECT_STREQ(LJ(t, t, 6), "  abc ");
}

}  // namespace
