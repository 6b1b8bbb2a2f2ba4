// Frequency database files (*.db): a header line, then one record a line. A record starts
// with a 12-character command string (pattern "T0000.000.0L"; positions counted from 1),
// then two blanks and a 59-character comment: 73 characters, written with CR LF. Readers
// accept CR LF, LF or a lone CR as a line end, stop at a Ctrl-Z and keep 79 characters.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/command_string.h"

namespace dbformat {

constexpr int kMaxLine = 79;      // characters a reader keeps of one line
constexpr int kCommandLen = cmdstring::kLength;  // the command string at the start of a record
constexpr int kCommentLen = 59;
constexpr int kRecordLen = 73;    // command string, two blanks, comment

// Walks the lines of a file's text. A Ctrl-Z ends the text; a line longer than 79
// characters is cut there and its rest dropped (never taken as a line of its own).
// The reader keeps its own copy of the text, or of the line at hand when it is given in parts.
class LineReader {
 public:
  // Appends the next part of the text to `out`; false (nothing appended) at its end.
  using Source = std::function<bool(std::string& out)>;
  explicit LineReader(std::string_view text);
  // The text as `more` gives it: memory is one part and 80 characters whatever its size.
  explicit LineReader(Source more);
  // The next line without its end; false when the text is exhausted.
  bool next(std::string& line);
  // 1-based number of the line last returned; whether it was cut at 79 characters.
  int line_number() const { return number_; }
  bool truncated() const { return truncated_; }

 private:
  bool pull();  // the next part; false at the end of the text

  std::string text_;  // from pos_ on, what is not read yet
  Source more_;
  bool ended_ = false;  // no more parts (the source's end or a Ctrl-Z)
  size_t pos_ = 0;
  size_t scanned_ = 0;  // no line end in [pos_, scanned_)
  int number_ = 0;
  bool truncated_ = false;
};

// The database manager's header rule: the first line is exactly "0".
bool header_exact(std::string_view first_line);
// The database scan's header rule: the first line begins with "0".
bool header_scan(std::string_view first_line);

// nullptr when `cmd` begins with a well-formed command string in range (cmdstring::check);
// otherwise the reason, in the suite's words.
const char* command_error(std::string_view cmd);

// A record line from the fields of the entry form: attenuator answer "S" gives "R", any
// other "T"; the comment is padded with blanks or cut to 59 characters. With full fields
// (4, 3 and 1 digits, one mode letter) the result has 73 characters.
std::string compose_record(std::string_view mhz, std::string_view khz, std::string_view hz,
                           std::string_view modo, std::string_view atten,
                           std::string_view comm);

}  // namespace dbformat
