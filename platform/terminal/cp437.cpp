// The full code page 437 glyph table; index = byte.
#include "platform/terminal/cp437.h"

#include <array>

namespace platform {
namespace {

// Evaluated at compile time, so the table is ready before any other static initialisation needs
// it. The four fills below together cover each of the 256 entries once.
constexpr std::array<char32_t, 256> make_table() {
  std::array<char32_t, 256> t{};
  constexpr char32_t low[32] = {
      U' ',     U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
      U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
      U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
      U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
  constexpr char32_t high[128] = {
      U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
      U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
      U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
      U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
      U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
      U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
      U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
      U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
      U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
      U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
      U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
      U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
      U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
      U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
      U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
      U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U' '};
  for (int i = 0; i < 32; ++i) t[i] = low[i];
  for (int i = 32; i < 127; ++i) t[i] = static_cast<char32_t>(i);
  t[127] = U'\u2302';
  // The high half is stored from 0, so high[0] becomes byte 0x80 and high[68], the horizontal line
  // U+2500, becomes byte 0xC4.
  for (int i = 0; i < 128; ++i) t[128 + i] = high[i];
  return t;
}

constexpr std::array<char32_t, 256> kTable = make_table();

// The lead byte carries the top bits and each following byte six more. U+00C7 gives C3 87; U+2500
// gives E2 94 80.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Indexed by byte - 0x80; the low pictograms have their own row.
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?" "?!<>"
    ".:%|++++++|+++++"
    "++++-+++++++=+=+"
    "+++++++++++#_||\""
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
constexpr char kAsciiLow[] = " oo*****#o#oodd*><|!PS-|^v><L-^v";
// The sizes include the closing zero of each string: 128 + 1 and 32 + 1. A character lost or added
// while editing would shift the glyphs after it, and this stops the build.
static_assert(sizeof kAsciiHigh == 129 && sizeof kAsciiLow == 33);

}  // namespace

// Gives one plain ASCII character for each byte, so text keeps its column positions. Byte 0xC4
// reads entry 68 of the high string, '-'.
char cp437_ascii(uint8_t b) {
  if (b >= 0x80) return kAsciiHigh[b - 0x80];
  if (b < 0x20) return kAsciiLow[b];
  return b == 0x7F ? '^' : static_cast<char>(b);
}

char32_t cp437_to_unicode(uint8_t b) { return kTable[b]; }

std::string cp437_utf8(uint8_t b) {
  std::string s;
  append_utf8(s, kTable[b]);
  return s;
}

std::string cp437_to_utf8(const std::string& bytes) {
  std::string s;
  // Only a lower bound: a byte outside ASCII grows to two or three, and the string then extends
  // itself.
  s.reserve(bytes.size());
  for (unsigned char b : bytes) append_utf8(s, kTable[b]);
  return s;
}

// Printable ASCII maps to itself before the search, so a space is 32 although bytes 0 and 255 also
// show one. Control characters are not in the table: a newline gives -1, while U+263A gives 1.
int unicode_to_cp437(char32_t c) {
  if (c >= 32 && c < 127) return static_cast<int>(c);
  for (int i = 1; i < 256; ++i)
    if (kTable[i] == c) return i;
  return -1;
}

// One '?' for every byte that does not start a well-formed UTF-8 sequence, and for every
// sequence that is overlong, a surrogate or beyond U+10FFFF: text from the file system or from
// a file may be in any encoding, and no byte of it may swallow the letters after it.
std::string utf8_to_cp437(const std::string& u) {
  std::string out;
  // Each output byte uses up at least one input byte, so this is enough room.
  out.reserve(u.size());
  for (size_t i = 0; i < u.size();) {
    const unsigned char b = static_cast<unsigned char>(u[i]);
    size_t n = 0;
    char32_t c = 0, least = 0;
    // A continuation byte or a lead of C0, C1 or F5 and above leaves n at 0 and is rejected below.
    // `least` is the smallest value that needs a sequence of this length.
    if (b < 0x80) { n = 1; c = b; }
    else if (b >= 0xC2 && b <= 0xDF) { n = 2; c = b & 0x1F; least = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { n = 3; c = b & 0x0F; least = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { n = 4; c = b & 0x07; least = 0x10000; }
    // The length test comes before the loop, so a sequence cut off at the end of the text is not
    // read past it.
    bool ok = n > 0 && i + n <= u.size();
    for (size_t k = 1; ok && k < n; ++k) {
      const unsigned char x = static_cast<unsigned char>(u[i + k]);
      ok = (x & 0xC0) == 0x80;
      // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 0xE9, which is byte
      // 0x82 in the code page.
      c = (c << 6) | (x & 0x3F);
    }
    if (!ok) {
      out += '?';
      // Only the bad lead is skipped, so the next byte is tried as a new start: C3 41 gives "?A".
      ++i;
      continue;
    }
    i += n;
    // The bytes are already consumed here, so a wrong value costs one '?' for the whole sequence:
    // E0 80 80 decodes to 0, below 0x800, and ED A0 80 to the surrogate D800.
    const bool valid = c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    const int m = valid ? unicode_to_cp437(c) : -1;
    out += static_cast<char>(m < 0 ? '?' : m);
  }
  return out;
}

}  // namespace platform
