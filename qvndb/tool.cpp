// The shared parts of qvndb's sub-commands.
#include "qvndb/tool.h"

#include <cctype>
#include <cstdio>
#include <istream>
#include <ostream>

#include "common/command_string.h"
#include "common/db_format.h"
#include "platform/files/files.h"
#include "qvndb/streams.h"

namespace qvndb {

namespace {

}  // namespace

// Decodes and filters text, reads a sub-command's arguments and turns a database into records.
// Names and lines from outside pass through shown, which leans on utf8_at to tell printable
// characters from control codes and broken bytes, before Tool writes them to err. A DbReader must
// be opened first: open consumes the header line, and next then gives one record per call, passing
// over lines that dbformat rejects.
size_t utf8_at(std::string_view s, size_t i, uint32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  // The mask keeps the lead byte's payload bits. For E2 82 AC, n is 3, so E2 & 0x0F gives 2, and
  // the two continuation bytes make it 0x82, then 0x20AC.
  cp = n == 1 ? c : c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not UTF-8.
  static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 80 decodes to 0 with n = 2, below the minimum of 0x80, so it is refused.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

namespace {

// Stops at three bytes, enough for its caller, whose largest code point is 0x2122.
void put_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252's 0x80-0x9F; 0 where the code page defines nothing.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::string shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    size_t n = utf8_at(text, i, cp);
    if (n == 0) {
      out += '?';
      // Only one byte is passed over, so a valid character right after a broken one is still
      // found.
      ++i;
      continue;
    }
    // The range 0x80 to 0x9F is tested on the code point, not the byte, because those byte values
    // also occur inside ordinary characters. C2 9B becomes a single '?'.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
      out += '?';
    else
      out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

bool valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    size_t n = utf8_at(text, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string windows1252_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (unsigned char c : text) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c >= 0xA0) put_utf8(out, c);
    else if (uint16_t cp = kCp1252High[c - 0x80]) put_utf8(out, cp);
    else out += '?';
  }
  return out;
}

std::string trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::string upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: toupper is undefined for negative values other than EOF.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::optional<int> read_args(Tool& t, std::string_view cmd, std::span<const options::Option> table,
                             const std::vector<std::string>& args, const char* help,
                             std::vector<std::string>& files,
                             const std::function<void(const options::Item&)>& take) {
  options::Reader reader(table, args);
  options::Item it;
  while (reader.next(it)) {
    if (!it.option) {
      files.push_back(it.value);
    } else if (it.option->short_name == 'h') {
      t.out << help;
      return kDone;
    } else if (take) {
      take(it);
    }
  }
  // A fault shows only after the loop, so operands and options before it have already reached
  // files and take.
  if (!reader.fault().empty()) return t.usage("qvndb " + std::string(cmd) + ": " + reader.fault());
  return std::nullopt;
}

int Tool::usage(const std::string& line) {
  err << shown(line) << "\nVedi 'qvndb --help'.\n";
  return kBadUse;
}

void Tool::say(const std::string& name, const std::string& text) {
  err << "qvndb: " << shown(name) << ": " << text << "\n";
}

bool Tool::refuses_existing(const std::string& name, bool force) {
  if (force || platform::is_stream_target(name) || !platform::file_exists(name)) return false;
  say(name, "esiste gia`: usa --force per sostituirlo");
  return true;
}

DbReader::DbReader(Tool& t, Input& in, bool report) : t_(t), in_(in), report_(report) {}

// Defined here because unique_ptr needs the complete LineReader to delete it, and the header only
// declares that class.
DbReader::~DbReader() = default;

bool DbReader::open() {
  lines_ = std::make_unique<dbformat::LineReader>(in_.from(0));
  std::string line;
  if (!lines_->next(line) || !dbformat::header_exact(line)) {
    // A failed input also yields no header, so the format message appears only when report_failure
    // returns false.
    if (!in_.report_failure()) t_.say(in_.name(), "non e` un Data_Base (la prima riga non e` \"0\")");
    return false;
  }
  return true;
}

bool DbReader::next(DbRecord& r) {
  std::string line;
  while (lines_->next(line)) {
    if (line.empty()) continue;
    if (const char* why = dbformat::command_error(line)) {
      if (report_) t_.err << shown(in_.name()) << ":" << lines_->line_number() << ": " << why << ": record saltato\n";
      // Counted even when report_ is false.
      ++bad;
      continue;
    }
    // Columns 0 to 11 are the command, 12 and 13 are dropped, and the comment starts at 14.
    std::string comment = line.size() > 14 ? line.substr(14) : "";
    while (!comment.empty() && comment.back() == ' ') comment.pop_back();
    r = {lines_->line_number(), line.substr(0, 12), comment};
    return true;
  }
  return false;
}

std::string mhz_text(int32_t count) {
  char buf[32];
  // A count of 1455000 gives 145 and a remainder of 5000, printed as 145.500000.
  std::snprintf(buf, sizeof buf, "%d.%06d", count / 10000, (count % 10000) * 100);
  return buf;
}

}  // namespace qvndb
