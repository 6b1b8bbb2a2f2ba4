// Formatted field entry: the form engine (Ent_Scr, Ent_Control) and its three editors.
// The editors work at the cursor position (x0, y); the value buffer belongs to the caller and
// holds at least the field width + 1 bytes. Messages go to row 25 and stay until the next key.
#include "screenlib/fields.h"

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screenlib/frames.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

// Runs a form as a loop in which the caller repeats its Ent_Scr calls and then Ent_Control until
// that returns 0. While FieldLineNum is 0 the Ent_Scr calls only paint; afterwards the one whose
// number matches edits its value, and Ent_Control turns the key left in CurKey into the next field
// number. The number and date editors both loop around Input_Alpha, which does the typing, until
// their check accepts the text or it is empty.
int16_t FieldLineNum = 0;
uint8_t RecChanged = 0;
// 0: a text value is padded to its full width after editing. 1: trailing blanks are trimmed around
// each key, bytes above 127 are accepted and Tab does not end the entry. 2: filling the last cell
// ends the entry.
uint8_t InputAbsolute = 0;

void Reset_Fields() {
  FieldLineNum = 0;
  RecChanged = 0;
  InputAbsolute = 0;
}

namespace {

// Text of `value` left-justified (or right-justified) to `width`, written at (x, y).
void show(int16_t x, int16_t y, uint8_t attr, const char* value, int width, bool right = false) {
  if (width <= 0) return;
  std::string cell(static_cast<size_t>(width) + 1, '\0');
  if (right) RJ(value, cell.data(), static_cast<int16_t>(width));
  else LJ(value, cell.data(), static_cast<int16_t>(width));
  F_Write(x, y, attr, cell.c_str());
}

void bad_entry(unsigned char c, const char* allowed) {
  // A set of 50 characters or more is cut to 47 plus "...", so at most 50 and the terminator go in
  // here.
  char shown[52];
  if (std::strlen(allowed) >= 50) {
    Copy(allowed, 1, 47, shown);
    std::strcat(shown, "...");
  } else {
    std::snprintf(shown, sizeof shown, "%s", allowed);
  }
  char msg[96];
  std::snprintf(msg, sizeof msg, "Bad entry '%c', only '%s' allowed.", c, shown);
  Lo_Mess(msg);
}

void bad_printable(unsigned char c) {
  char msg[64];
  std::snprintf(msg, sizeof msg, "Bad entry '%c', only printable set allowed.", c);
  Lo_Mess(msg);
}

// A limit as the range message shows it: six decimals, trailing zeros and point stripped.
std::string limit_text(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
  std::string s = buf;
  // "100.000000" loses zeros down to "100." and then its point; the loop stops at the point, so
  // the zeros of 100 itself stay.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

// The value of the number the text starts with (sign, digits, point, digits), as a float.
float leading_number(const std::string& t) {
  // Only plain digits reach strtof, which would also take exponents and "inf": "12e5" counts as 12
  // here. A text without digits counts as 0.
  size_t i = 0;
  std::string num;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) num += t[i++];
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) num += t[i++];
  if (i < t.size() && t[i] == '.') {
    num += t[i++];
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) num += t[i++];
  }
  return std::strtof(num.c_str(), nullptr);
}

bool has_digit(const std::string& t) {
  for (char c : t)
    if (c >= '0' && c <= '9') return true;
  return false;
}

// A caller may pass a null message or size 0 to get the verdict alone; a text too long for the
// buffer is cut.
void put_message(char* message, size_t size, const std::string& text) {
  if (message && size > 0) std::snprintf(message, size, "%s", text.c_str());
}

enum class Kind { None, Text, Date, YesNo, Number };

struct FieldPattern {
  Kind kind = Kind::None;
  int width = 0;        // cells of the value on screen
  std::string allowed;  // text fields
  std::string picture;  // numeric fields
  float minimum = 0, maximum = FLT_MAX;
};

FieldPattern parse_pattern(const char* pattern) {
  FieldPattern f;
  if (!pattern) return f;
  const char* comma = std::strchr(pattern, ',');
  switch (std::toupper(static_cast<unsigned char>(pattern[0]))) {
    case 'A':
      f.kind = Kind::Text;
      f.width = std::atoi(pattern + 1);
      // Keeps the width inside the int16_t it is cast to later.
      if (f.width > 999) f.width = 999;
      if (comma) f.allowed = comma + 1;
      return f;
    case 'C':
      f.kind = Kind::Date;
      f.width = 8;
      return f;
    case 'Y':
      f.kind = Kind::YesNo;
      f.width = 1;
      return f;
    case 'D': case 'I':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      f.kind = Kind::Number;
      f.picture = comma ? std::string(pattern, static_cast<size_t>(comma - pattern)) : pattern;
      // Without limits the number is only held to its picture.
      if (comma) {
        char* end = nullptr;
        // The limits follow the comma, separated by a blank: "DDD,-50 100" gives -50 and 100. A
        // limit that cannot be read leaves the maximum at FLT_MAX.
        f.minimum = std::strtof(comma + 1, &end);
        if (end != comma + 1 && *end) {
          char* end2 = nullptr;
          float mx = std::strtof(end, &end2);
          if (end2 != end) f.maximum = mx;
        }
      }
      int16_t V, F, P;
      // A '-' in the pattern stands for a negative minimum and adds a cell for the sign, as
      // Input_Num does: "DDD,-50 100" is 4 wide.
      f.width = Num_Pattern_Size(f.picture.c_str(), V, F, P) + (std::strchr(pattern, '-') ? 1 : 0);
      return f;
    }
    default:
      return f;
  }
}

}  // namespace

// F counts the leading fixed digits, V the free digits and P the decimals; the result adds a cell
// for the point only when decimals follow. "DDD.DD" gives F 3, P 2 and 6 cells; "4I.DD" gives V 4,
// P 2 and 7 cells.
int16_t Num_Pattern_Size(const char* picture, int16_t& V, int16_t& F, int16_t& P) {
  constexpr int16_t kMaxRun = 1000;  // keeps absurd pictures inside 16 bits
  V = F = P = 0;
  const char* p = picture;
  for (; *p == 'D' || *p == 'd'; ++p)
    if (F < kMaxRun) ++F;
  if (*p >= '0' && *p <= '9') {
    V = static_cast<int16_t>(*p - '0');
    ++p;
    if (*p) ++p;  // the character after a free-digit count is not examined
  } else if (*p == 'I' || *p == 'i') {
    V = 10;
    ++p;
  }
  if (*p == '.') {
    for (++p; *p == 'D' || *p == 'd'; ++p)
      if (P < kMaxRun) ++P;
  }
  return static_cast<int16_t>(F + V + P + (P > 0 ? 1 : 0));
}

NumCheck Check_Num_Entry(char* text, const char* picture, float minimum, float maximum,
                         char* message, size_t message_size) {
  // A field without text passes untouched and is not held to the limits, so a number can be left
  // out.
  if (!Is_Text(text)) return Num_Ok;
  int16_t V, F, P;
  const int size = Num_Pattern_Size(picture, V, F, P) + (minimum < 0 ? 1 : 0);
  std::string t = text;
  // Blanks around the number mean nothing; a blank inside it makes it malformed below.
  size_t b = 0;
  while (b < t.size() && static_cast<unsigned char>(t[b]) <= 32) ++b;
  t.erase(0, b);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.pop_back();

  // The range comes before the form: with limits 0 to 10, "12-3" is read as 12 and gets the range
  // message; with 0 to 99 it goes on and is refused as malformed.
  float v = leading_number(t);
  if (v < minimum || v > maximum) {
    put_message(message, message_size,
                "Error, number must be between " + limit_text(minimum) + " and " +
                    limit_text(maximum) + ".");
    return Num_Range;
  }

  // Well formed means at least one digit, at most one point and a minus only in front. A leading
  // '+', which leading_number reads, is refused here.
  bool malformed = !has_digit(t);
  int points = 0, minus = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '.') ++points;
    else if (c == '-') {
      ++minus;
      if (i != 0) malformed = true;
    } else if (c < '0' || c > '9') {
      malformed = true;
    }
  }
  if (malformed || points > 1 || minus > 1) {
    put_message(message, message_size, "Bad number, please re-enter.");
    return Num_Bad;
  }

  // Free digits lose their leading zeros ("007" becomes "7", "-00.5" becomes "-0.5") and ".5"
  // gains one. Fixed digits keep theirs, as they must fill the picture exactly.
  if (V > 0) {
    size_t s = (t[0] == '-') ? 1 : 0;
    while (s + 1 < t.size() && t[s] == '0' && t[s + 1] != '.') t.erase(s, 1);
    if (s < t.size() && t[s] == '.') t.insert(t.begin() + static_cast<std::ptrdiff_t>(s), '0');
  }
  // Without decimals in the picture the fraction is cut, not rounded: "12.9" becomes "12".
  if (P == 0) {
    size_t dot = t.find('.');
    if (dot != std::string::npos) t.erase(dot);
    if (!has_digit(t)) t.assign(1, '0');
  }

  const std::string pattern_msg = std::string("Error, entry must fit the pattern '") + picture + "'.";
  if (F > 0 || P > 0) {
    // Fixed digits must all be there, while decimals may be fewer: "DDD.DD" takes "012.5" but not
    // "12.5".
    if ((F > 0 && Num_Ints(t.c_str()) != F) || (P > 0 && Num_Decs(t.c_str()) > P)) {
      put_message(message, message_size, pattern_msg);
      return Num_Pattern;
    }
  }
  // Completes the decimals: with P 2, "12" and "12." both become "12.00".
  if (P > 0) {
    if (Num_Decs(t.c_str()) == 0 && t.back() != '.') t += '.';
    while (Num_Decs(t.c_str()) < P) t += '0';
  }
  // A number the picture cannot hold once completed (free-digit pictures) is refused too.
  if (static_cast<int>(t.size()) > size) {
    // "3I.DD" has 6 cells, so "1234" can be typed, but it completes to "1234.00", which needs 7.
    put_message(message, message_size, pattern_msg);
    return Num_Pattern;
  }
  // The completed text can be longer than the one typed, so the buffer must hold `size` + 1 bytes;
  // the test above keeps it to that.
  std::memcpy(text, t.c_str(), t.size() + 1);
  return Num_Ok;
}

void Input_Alpha(int16_t width, const char* allowed, char* value) {
  const int w = width < 0 ? 0 : width;
  if (!allowed) allowed = "";
  const int16_t x0 = WhereX(), y = WhereY();
  // A value longer than the field is cut for good, not just on screen.
  if (static_cast<int>(std::strlen(value)) > w) value[w] = 0;
  show(x0, y, Reverse, value, w);
  int cur = x0;
  bool done = false;
  while (!done) {
    if (InputAbsolute == 1) Erase_White_End(value);
    int16_t k = Get_One_Char();
    Message("");
    const int p = cur - x0;
    const int len = static_cast<int>(std::strlen(value));
    switch (k) {
      case Key::Left:
        if (cur > x0) --cur;
        break;
      case Key::Right:
        if (cur < x0 + w - 1) ++cur;
        break;
      case Key::Home:
        cur = x0;
        break;
      case Key::End: {
        // Trims the value itself, then puts the cursor after the last character, or on it when the
        // field is full: width 8 gives offset 3 for "ABC" and 7 for eight characters.
        int n = static_cast<int>(std::strlen(Erase_White_End(value)));
        cur = x0 + (n >= w && n > 0 ? n - 1 : n);
        break;
      }
      case Key::Ins:
        // Trailing blanks first, so a padded field still takes an inserted blank.
        if (InputAbsolute != 1) Erase_White_End(value);
        if (static_cast<int>(std::strlen(value)) < w && p < static_cast<int>(std::strlen(value)))
          Insert(" ", value, static_cast<int16_t>(p + 1));
        break;
      case Key::Del:
        if (p < len) Delete(value, static_cast<int16_t>(p + 1), 1);
        break;
      case Key::Backspace:
        // In a full field the cursor rests on the last cell, so Backspace cuts the text from the
        // cursor on, and the cursor stays. In width 5 at offset 2, "ABCDE" becomes "AB", while
        // "ABCD" becomes "ACD".
        if (w == 1 || len == w) {
          if (p < len) value[p] = 0;
        } else if (cur > x0) {
          Delete(value, static_cast<int16_t>(p), 1);
          --cur;
        }
        break;
      case Key::CtrlBackspace:
        value[0] = 0;
        cur = x0;
        break;
      default: {
        // Any code of 0 or below not handled above ends the entry too. Esc keeps what was typed;
        // the old value is not brought back.
        if (k == Key::Enter || k == Key::Esc || k <= 0 || (k == Key::Tab && InputAbsolute != 1)) {
          done = true;
          break;
        }
        const unsigned char c = static_cast<unsigned char>(k);
        // Bytes above 127 pass when the allowed set lists them, or without a set when
        // InputAbsolute is 1. Codes below 32 are refused even if listed.
        if (allowed[0] && !std::strchr(allowed, c)) {
          bad_entry(c, allowed);
        } else if (c < 32 || (c > 127 && InputAbsolute != 1 && !allowed[0])) {
          bad_printable(c);
        } else if (p < w) {
          const char piece[2] = {static_cast<char>(c), 0};
          Replace(piece, value, static_cast<int16_t>(p + 1));
          if (p + 1 < w) ++cur;
          if (InputAbsolute == 2 && p + 1 == w) {
            // Ent_Control picks the next field from CurKey, so the full field must look as if
            // Enter had been pressed.
            CurKey = Key::Enter;
            done = true;
          }
        }
        break;
      }
    }
    if (!done) {
      if (InputAbsolute == 1) Erase_White_End(value);
      show(x0, y, Reverse, value, w);
      Goto_XY(static_cast<int16_t>(cur), y);
    }
  }
  // Clears what a longer earlier value left behind the terminator, up to value[w].
  for (int i = static_cast<int>(std::strlen(value)) + 1; i <= w; ++i) value[i] = 0;
  show(x0, y, VidHigh, value, w);
}

void Input_Num(char* value, const char* picture, float minimum, float maximum) {
  int16_t V, F, P;
  const int16_t size =
      static_cast<int16_t>(Num_Pattern_Size(picture, V, F, P) + (minimum < 0 ? 1 : 0));
  const char* allowed = minimum < 0 ? (P > 0 ? "-0123456789." : "-0123456789")
                                    : (P > 0 ? "0123456789." : "0123456789");
  const int16_t x0 = WhereX(), y = WhereY();
  char msg[160];
  for (;;) {
    // Input_Alpha takes its start from the cursor, so each new try must put it back. Even Esc does
    // not leave the loop until the number is right or erased.
    Goto_XY(x0, y);
    Input_Alpha(size, allowed, value);
    Message("");
    NumCheck r = Check_Num_Entry(value, picture, minimum, maximum, msg, sizeof msg);
    if (r == Num_Ok) break;
    if (r == Num_Bad) Hi_Mess(msg);
    else Lo_Mess(msg);
  }
  show(x0, y, VidHigh, value, size, true);
}

void Input_Date(char* value) {
  const int16_t x0 = WhereX(), y = WhereY();
  std::string work = value;
  for (;;) {
    Goto_XY(x0, y);
    std::snprintf(value, 9, "%s", work.c_str());
    Input_Alpha(8, "1234567890/-", value);
    // Keeps the entry as typed, because the steps below rewrite `value`: after "023099" is refused
    // as "02/30/99", the user corrects "023099".
    work = value;
    Erase_White(value);
    // Six digits without separators are split in pairs: "123199" becomes "12/31/99".
    if (std::strlen(value) == 6 && Str_IsInt(value)) {
      char mm[3], dd[3], yy[3];
      Copy(value, 1, 2, mm);
      Copy(value, 3, 2, dd);
      Copy(value, 5, 2, yy);
      std::snprintf(value, 9, "%s/%s/%s", mm, dd, yy);
    }
    if (value[0] == 0 || Check_Date(value)) break;
    Lo_Mess("Bad Date, re-enter or erase (MM/DD/YY or MMDDYY)");
  }
  show(x0, y, VidHigh, value, 8);
}

// Rewrites a valid date in place as MM/DD/YY, so `text` needs 9 bytes even for "1/2/99". A refused
// one has lost only its blanks.
int16_t Check_Date(char* text) {
  Erase_White(text);
  // One '-' anywhere makes it the separator for both places, so the mixed "1-2/99" is refused.
  const char sep = Pos('-', text) ? '-' : '/';
  const char* s1 = std::strchr(text, sep);
  if (!s1) return 0;
  const char* s2 = std::strchr(s1 + 1, sep);
  if (!s2) return 0;
  // A part's value, or -1 when it is empty or not all digits (capped to stay in range).
  auto part = [](const char* b, const char* e) {
    if (b == e) return -1;
    int v = 0;
    for (const char* p = b; p < e; ++p) {
      if (*p < '0' || *p > '9') return -1;
      v = v * 10 + (*p - '0');
      if (v > 9999) v = 9999;
    }
    return v;
  };
  const int month = part(text, s1);
  const int day = part(s1 + 1, s2);
  const int year = part(s2 + 1, text + std::strlen(text));
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || year < 0 || year > 99 || day < 1) return 0;
  // Every fourth two-digit year, 00 included, gives February 29 days: "2/29/96" passes, "2/29/97"
  // does not.
  const int last = kDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
  if (day > last) return 0;
  const char out[9] = {static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10), '/',
                       static_cast<char>('0' + day / 10),   static_cast<char>('0' + day % 10),   '/',
                       static_cast<char>('0' + year / 10),  static_cast<char>('0' + year % 10),  0};
  std::memcpy(text, out, sizeof out);  // "%02d/%02d/%02d"
  return 1;
}

void Ent_Scr(int16_t field, int16_t x, int16_t y, const char* label, const char* pattern,
             char* value) {
  const FieldPattern f = parse_pattern(pattern);
  if (f.kind == Kind::None || !label) return;
  if (FieldLineNum == 0) {
    F_Write(x, y, Normal, label);
    const int16_t vx = static_cast<int16_t>(x + std::strlen(label));
    show(vx, y, VidHigh, value, f.width, f.kind == Kind::Number);
    return;
  }
  if (FieldLineNum != field) return;

  const std::string old = value;
  // The editors start at the cursor, which must stand just after the label before any of them is
  // called.
  F_WriteXY(x, y, Normal, label);
  switch (f.kind) {
    case Kind::Text:
      Input_Alpha(static_cast<int16_t>(f.width), f.allowed.c_str(), value);
      if (InputAbsolute == 0) LJ(value, value, static_cast<int16_t>(f.width));
      break;
    case Kind::Date:
      Input_Date(value);
      break;
    case Kind::YesNo:
      Input_Alpha(1, "YyNn", value);
      value[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
      break;
    case Kind::Number:
      // The value is stored right-justified by the RJ below; its leading blanks would otherwise
      // take up cells while typing.
      Erase_White_Begin(value);
      Input_Num(value, f.picture.c_str(), f.minimum, f.maximum);
      RJ(value, value, static_cast<int16_t>(f.width));
      // Right-justifying an empty number leaves only blanks; zeros make it an empty string again.
      if (!Is_Text(value)) std::memset(value, 0, static_cast<size_t>(f.width) + 1);
      break;
    case Kind::None:
      break;
  }
  // Going from empty to blanks is no change, although the strings differ. The flag is only set
  // here, so later fields cannot undo it.
  if ((Is_Text(old.c_str()) || Is_Text(value)) && old != value) RecChanged = 1;
}

int16_t Ent_Control(int16_t last_field, uint8_t exit_on_other_keys, uint8_t paging,
                    int16_t& page) {
  const int16_t N = last_field;
  const int16_t finished = static_cast<int16_t>(N + 1);
  if (FieldLineNum == 0) {
    // When Up has left the previous page and the caller set FieldLineNum to 0 again, CurKey is
    // still Up, and the new page is entered at its last field.
    FieldLineNum = (paging && CurKey == Key::Up) ? N : 1;
  } else {
    switch (CurKey) {
      case Key::Enter:
        ++FieldLineNum;
        break;
      case Key::Esc:
        FieldLineNum = finished;
        break;
      case Key::Down:
        // On the last field Down turns the page or, without paging, edits the same field again.
        // `page` has no bounds here, so the caller must check it.
        if (FieldLineNum < N) ++FieldLineNum;
        else if (paging) {
          FieldLineNum = finished;
          ++page;
        }
        break;
      case Key::Up:
        if (FieldLineNum > 1) --FieldLineNum;
        else if (paging) {
          FieldLineNum = finished;
          --page;
        }
        break;
      case Key::PgDn:
        if (paging) {
          FieldLineNum = finished;
          ++page;
        } else {
          FieldLineNum = N;
        }
        break;
      case Key::PgUp:
        if (paging) {
          FieldLineNum = finished;
          --page;
        } else {
          FieldLineNum = 1;
        }
        break;
      case 0:
        FieldLineNum = 1;
        break;
      default:
        // The key stays in CurKey, where the caller can see what ended the form.
        if (exit_on_other_keys) FieldLineNum = finished;
        else Lo_Mess("Bad key pressed");
        break;
    }
  }
  return FieldLineNum <= N ? 1 : 0;
}
