// The nearest letters: for each letter of Latin-1 and Latin Extended-A, and the Latin letters of
// Romanian, pinyin and Vietnamese, the letter it is without its accent, case kept.
#include "qvndb/letters.h"

#include <cstdint>

#include "platform/terminal/cp437.h"
#include "qvndb/tool.h"

namespace qvndb {

namespace {

// U+00C0-U+00FF, then U+0100-U+017F, one letter each; '*' two letters (kPairs), '.' none.
constexpr char kLatin1[] =
    "AAAAAA*CEEEEIIII"
    "DNOOOOO.OUUUUY*."
    "aaaaaa*ceeeeiiii"
    "dnooooo.ouuuuy*y";
constexpr char kExtendedA[] =
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "Ii**JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "Oo**RrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";
static_assert(sizeof kLatin1 == 64 + 1 && sizeof kExtendedA == 128 + 1);

struct Pair {
  char32_t letter;
  const char* nearest;
};
constexpr Pair kPairs[] = {
    {U'\u00C6', "AE"}, {U'\u00DE', "TH"}, {U'\u00E6', "ae"}, {U'\u00FE', "th"},
    {U'\u0132', "IJ"}, {U'\u0133', "ij"}, {U'\u0152', "OE"}, {U'\u0153', "oe"},
};

// Runs of letters alternating capital and small from `first` (a capital).
struct Run {
  char32_t first, last;
  char capital;
};
constexpr Run kRuns[] = {
    {U'\u01A0', U'\u01A1', 'O'}, {U'\u01AF', U'\u01B0', 'U'}, {U'\u01CD', U'\u01CE', 'A'},
    {U'\u01CF', U'\u01D0', 'I'}, {U'\u01D1', U'\u01D2', 'O'}, {U'\u01D3', U'\u01DC', 'U'},
    {U'\u0218', U'\u0219', 'S'}, {U'\u021A', U'\u021B', 'T'}, {U'\u1EA0', U'\u1EB7', 'A'},
    {U'\u1EB8', U'\u1EC7', 'E'}, {U'\u1EC8', U'\u1ECB', 'I'}, {U'\u1ECC', U'\u1EE3', 'O'},
    {U'\u1EE4', U'\u1EF1', 'U'}, {U'\u1EF2', U'\u1EF9', 'Y'},
};

// The nearest letters of a code point, "" when it is not a letter of the tables.
std::string nearest(char32_t c) {
  char one = '.';
  if (c >= 0xC0 && c <= 0xFF) one = kLatin1[c - 0xC0];
  else if (c >= 0x100 && c <= 0x17F) one = kExtendedA[c - 0x100];
  for (const Run& r : kRuns)
    if (c >= r.first && c <= r.last)
      one = (c - r.first) % 2 == 0 ? r.capital : static_cast<char>(r.capital - 'A' + 'a');
  if (one == '*')
    for (const Pair& p : kPairs)
      if (p.letter == c) return p.nearest;
  return one == '.' || one == '*' ? "" : std::string(1, one);
}

bool combining_accent(char32_t c) { return c >= 0x300 && c <= 0x36F; }

// A code page 437 byte that readers take for a line end or the end of the text.
bool breaks_records(int b) { return b == '\n' || b == '\r' || b == 0x1A; }

// The blank-separated word of `text` around byte `at`.
std::string_view word_at(std::string_view text, size_t at) {
  size_t a = text.rfind(' ', at), b = text.find(' ', at);
  a = a == std::string_view::npos ? 0 : a + 1;
  return text.substr(a, b == std::string_view::npos ? text.size() - a : b - a);
}

// The conversion; `count` and `first` (the byte of the first) of the nearest letters [0] and
// the '?'s [1].
std::string convert(std::string_view text, size_t max_len, int count[2], size_t first[2]) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < max_len;) {
    uint32_t c = 0;
    size_t n = utf8_at(text, i, c);
    std::string put;
    int kind = -1;
    if (n == 0) {
      n = 1;
      put = "?";
      kind = 1;
    } else if (c < 0x20 || c == 0x7F) {
      put = " ";
    } else if (int b = platform::unicode_to_cp437(c); b >= 0 && !breaks_records(b)) {
      put = std::string(1, static_cast<char>(b));
    } else if (combining_accent(c)) {
      kind = 0;
    } else if (std::string near = nearest(c); !near.empty()) {
      put = near;
      kind = 0;
    } else {
      put = "?";
      kind = 1;
    }
    if (kind >= 0 && count[kind]++ == 0) first[kind] = i;
    out += put;
    i += n;
  }
  if (out.size() > max_len) out.resize(max_len);
  return out;
}

}  // namespace

std::string comment_cp437(std::string_view text, size_t max_len, int line, Replacements& r) {
  int count[2] = {0, 0};
  size_t first[2] = {0, 0};
  std::string out = convert(text, max_len, count, first);
  Replacements::Seen* seen[2] = {&r.letters, &r.unknown};
  for (int k = 0; k < 2; ++k) {
    if (count[k] == 0) continue;
    if (seen[k]->count == 0) {
      // The first word with a replacement, as the list has it and as it is written.
      const std::string_view word = word_at(text, first[k]);
      int c2[2] = {0, 0};
      size_t f2[2] = {0, 0};
      seen[k]->line = line;
      seen[k]->word = std::string(word);
      seen[k]->written = convert(word, word.size() * 2, c2, f2);
    }
    seen[k]->count += count[k];
  }
  return out;
}

}  // namespace qvndb
