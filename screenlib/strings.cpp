// String routines: NUL-terminated byte strings, 1-based positions, blanks are codes 1-32.
#include "screenlib/strings.h"

#include <cctype>
#include <cstring>

namespace {

// The cast keeps codes above 127 from turning negative where char is signed. NUL is not a blank,
// so loops that skip blanks stop at the terminator.
bool blank(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

// Positions and lengths are 16-bit here, so texts must stay within 32767 bytes.
int16_t len16(const char* s) { return static_cast<int16_t>(std::strlen(s)); }

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

char* Cen(const char* text, char* dest, int16_t width) {
  int w = width < 0 ? 0 : width;
  int n = len16(text);
  if (n >= w) {
    std::memmove(dest, text, static_cast<size_t>(w));
    dest[w] = 0;
    return dest;
  }
  // An odd spare blank goes to the right: 3 characters in width 10 get 3 blanks before and 4
  // after.
  int before = (w - n) / 2;
  // The text moves before the blanks are written, so dest may be the same buffer as text.
  std::memmove(dest + before, text, static_cast<size_t>(n));
  std::memset(dest, ' ', static_cast<size_t>(before));
  std::memset(dest + before + n, ' ', static_cast<size_t>(w - before - n));
  dest[w] = 0;
  return dest;
}

char* LJ(const char* text, char* dest, int16_t width) {
  int w = width < 0 ? 0 : width;
  int n = len16(text);
  if (n > w) n = w;
  std::memmove(dest, text, static_cast<size_t>(n));
  std::memset(dest + n, ' ', static_cast<size_t>(w - n));
  dest[w] = 0;
  return dest;
}

char* RJ(const char* text, char* dest, int16_t width) {
  int w = width < 0 ? 0 : width;
  int n = len16(text);
  if (n >= w) {
    // A text that is too long loses its beginning, unlike in LJ and Cen: "12345" in width 3 gives
    // "345".
    std::memmove(dest, text + (n - w), static_cast<size_t>(w));
  } else {
    std::memmove(dest + (w - n), text, static_cast<size_t>(n));
    std::memset(dest, ' ', static_cast<size_t>(w - n));
  }
  dest[w] = 0;
  return dest;
}

// dest needs count times the text's length plus 1 bytes; a count of zero or less gives an empty
// string.
char* Rpt(const char* text, char* dest, int16_t count) {
  size_t n = std::strlen(text);
  char* p = dest;
  for (int i = 0; i < count; ++i, p += n) std::memmove(p, text, n);
  *p = 0;
  return dest;
}

char* Copy(const char* text, int16_t start, int16_t count, char* dest) {
  int n = len16(text);
  // A start below 1 becomes 1 without shortening count.
  int s = start < 1 ? 1 : start;
  int c = count < 0 ? 0 : count;
  if (s > n) c = 0;
  else if (c > n - s + 1) c = n - s + 1;
  if (c > 0) std::memmove(dest, text + s - 1, static_cast<size_t>(c));
  dest[c] = 0;
  return dest;
}

char* Delete(char* text, int16_t start, int16_t count) {
  int n = len16(text);
  if (start < 1 || start > n || count <= 0) return text;
  if (start + count > n) {
    text[start - 1] = 0;
  } else {
    // The extra byte carries the terminator along: deleting 3 from position 2 of "abcdef" moves
    // "ef" and its NUL, leaving "aef".
    std::memmove(text + start - 1, text + start - 1 + count,
                 static_cast<size_t>(n - (start - 1 + count) + 1));
  }
  return text;
}

char* Insert(const char* piece, char* text, int16_t position) {
  int n = len16(text);
  int k = len16(piece);
  int p = position < 1 ? 1 : (position > n + 1 ? n + 1 : position);
  // The tail and its NUL shift first to open the gap, so text's buffer must hold both lengths plus
  // 1.
  std::memmove(text + p - 1 + k, text + p - 1, static_cast<size_t>(n - (p - 1) + 1));
  std::memmove(text + p - 1, piece, static_cast<size_t>(k));
  return text;
}

char* Replace(const char* piece, char* text, int16_t position) {
  int n = len16(text);
  int k = len16(piece);
  int p = position < 1 ? 1 : position;
  // Blanks fill the gap past the end and cover the old NUL: "X" at position 6 of "abc" gives "abc
  // X".
  if (p > n + 1) std::memset(text + n, ' ', static_cast<size_t>(p - 1 - n));
  std::memmove(text + p - 1, piece, static_cast<size_t>(k));
  // A new terminator is needed only when the piece runs past the old end; otherwise the rest of
  // the text stays.
  if (p - 1 + k > n) text[p - 1 + k] = 0;
  return text;
}

char* Erase_White(char* text) {
  char* out = text;
  for (char* p = text; *p; ++p)
    if (!blank(*p)) *out++ = *p;
  *out = 0;
  return text;
}

char* Erase_White_Begin(char* text) {
  char* p = text;
  while (blank(*p)) ++p;
  if (p != text) std::memmove(text, p, std::strlen(p) + 1);
  return text;
}

char* Erase_White_End(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && blank(text[n - 1])) --n;
  text[n] = 0;
  return text;
}

int16_t Pos(char c, const char* text) {
  for (int i = 0; text[i]; ++i)
    if (text[i] == c) return static_cast<int16_t>(i + 1);
  return 0;
}

int16_t Str_Pos(const char* piece, const char* text, uint8_t ignore_case) {
  int k = len16(piece);
  if (k == 0 || text[0] == 0) return 0;
  auto same = [ignore_case](char a, char b) {
    if (!ignore_case) return a == b;
    // toupper is undefined for negative values other than EOF, hence the unsigned casts.
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  int matched = 0;
  for (int i = 0; text[i]; ++i) {
    matched = same(text[i], piece[matched]) ? matched + 1 : 0;
    // Turns the 0-based index of the match's last character into its 1-based start: "cd" in "abcd"
    // ends at i = 3, giving 3 - 2 + 2 = 3.
    if (matched == k) return static_cast<int16_t>(i - k + 2);
  }
  return 0;
}

int16_t Num_Chars(char c, const char* text) {
  int16_t n = 0;
  for (const char* p = text; *p; ++p)
    if (*p == c) ++n;
  return n;
}

int16_t Num_Decs(const char* text) {
  const char* p = std::strchr(text, '.');
  if (!p) return 0;
  int16_t n = 0;
  for (++p; *p; ++p)
    if (digit(*p)) ++n;
  return n;
}

int16_t Num_Ints(const char* text) {
  int16_t n = 0;
  for (const char* p = text; *p && *p != '.'; ++p)
    if (digit(*p)) ++n;
  return n;
}

int16_t Is_Text(const char* text) {
  for (const char* p = text; *p; ++p)
    if (!blank(*p)) return 1;
  return 0;
}

// A sign, blank or point makes the answer 0, as does an empty text.
int16_t Str_IsInt(const char* text) {
  if (text[0] == 0) return 0;
  for (const char* p = text; *p; ++p)
    if (!digit(*p)) return 0;
  return 1;
}

// All or nothing: the text's full length when each of its characters is in set, otherwise 0.
int16_t Common_Chars(const char* text, const char* set) {
  if (text[0] == 0 || set[0] == 0) return 0;
  for (const char* p = text; *p; ++p)
    if (!std::strchr(set, *p)) return 0;
  return len16(text);
}
