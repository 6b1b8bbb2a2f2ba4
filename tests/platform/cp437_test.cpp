// UTF-8 text from outside (file names, file contents) turned into code page 437 for the screen.
#include "platform/terminal/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8ToCp437, NamesTable) {
  // Guards against Italian letters shown as two wrong glyphs (città as "citt├á"), a byte that
  // is not UTF-8 swallowing the letters after it, and control characters reaching the screen
  // as anything but '?'.
  struct Row {
    const char* name;
    std::string in, want;
  } rows[] = {
      {"plain ASCII", "ponti.db", "ponti.db"},
      {"Italian letters", "città perché più così però", "citt\x85 perch\x82 pi\x97 cos\x8D per\x95"},
      {"capital and others", "ÈÇÄÅÉÖÜñÑ£¥ß°±²", "?\x80\x8E\x8F\x90\x99\x9A\xA4\xA5\x9C\x9D\xE1\xF8\xF1\xFD"},
      {"no code page 437 form", "Grüße 東京 €", "Gr\x81\xE1" "e ?? ?"},
      {"emoji, four bytes", "a\xF0\x9F\x93\xBB" "b", "a?b"},
      {"Latin-1 bytes", "Caf\xE9 Z\xFCrich", "Caf? Z?rich"},
      {"cut sequence at the end", "ab\xC3", "ab?"},
      {"lone continuation bytes", "\x80\xBFx", "??x"},
      {"overlong slash", "\xC0\xAF" "x", "??x"},
      {"overlong three bytes", "\xE0\x80\xAF", "?"},
      {"surrogate", "\xED\xA0\x80", "?"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "?"},
      {"control characters", "a\rb\x1B]52\x07\x08\t\x7F", "a?b?]52????"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(platform::utf8_to_cp437(r.in), r.want);
  }
}

TEST(Utf8ToCp437, EveryGlyphComesBack) {
  // Guards against a glyph of the table that the reverse map loses (every printable byte of
  // code page 437 written out as UTF-8 must read back as the same byte).
  for (int b = 1; b < 255; ++b) {
    std::string u = platform::cp437_utf8(static_cast<uint8_t>(b));
    if (u == " " && b != ' ') continue;  // the blanks of 0x00 and 0xFF
    if (b < 0x20) continue;              // pictograms of the control bytes: shown, never read
    EXPECT_EQ(platform::utf8_to_cp437(u), std::string(1, static_cast<char>(b))) << std::hex << b;
  }
}

}  // namespace
