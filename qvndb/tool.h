// What the sub-commands of qvndb share: the streams, messages that show text from outside only
// as glyphs, and the records of a database (the files themselves: qvndb/streams.h).
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/options.h"

namespace dbformat {
class LineReader;
}

namespace qvndb {

constexpr int kDone = 0, kProblems = 1, kBadUse = 2;

struct Tool {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;

  // A usage error: one line, then where the help is.
  int usage(const std::string& line);
  // "qvndb: NAME: text" on standard error, the name shown safely.
  void say(const std::string& name, const std::string& text);
  // Whether an existing output would be refused without --force (reported).
  bool refuses_existing(const std::string& name, bool force);
};

// The length of the UTF-8 sequence at s[i] and its code point; 0 when it is not one (also when
// it is cut by the end of `s`).
size_t utf8_at(std::string_view s, size_t i, uint32_t& cp);
// Text from outside as it may reach a terminal: valid UTF-8 kept, control characters and
// bytes that are not UTF-8 as '?'.
std::string shown(std::string_view text);
// Windows-1252 as UTF-8 (its undefined bytes as '?').
std::string windows1252_to_utf8(std::string_view text);
bool valid_utf8(std::string_view text);

std::string trim(std::string_view s);
std::string upper(std::string_view s);

// A sub-command's arguments read with its option table, which has 'h' for --help: the
// operands into `files`, every other option handed to `take`. The exit status when the
// command ends here: kDone once `help` is printed, kBadUse after the usage line of a fault.
std::optional<int> read_args(Tool& t, std::string_view cmd, std::span<const options::Option> table,
                             const std::vector<std::string>& args, const char* help,
                             std::vector<std::string>& files,
                             const std::function<void(const options::Item&)>& take = {});

struct DbRecord {
  int line;
  std::string cmd;      // 12 characters
  std::string comment;  // code page 437, blanks at the end removed
};
class Input;
// The records of a database, one at a time from its input.
class DbReader {
 public:
  // `report`: each line that is no record is said with its line and counted in `bad`.
  DbReader(Tool& t, Input& in, bool report);
  ~DbReader();
  // False (reported) when the file is not a database (its first line is not "0").
  bool open();
  bool next(DbRecord& r);
  int bad = 0;

 private:
  Tool& t_;
  Input& in_;
  bool report_;
  std::unique_ptr<dbformat::LineReader> lines_;
};

// "145.500000" for a count of 100 Hz.
std::string mhz_text(int32_t count);

int cmd_import(const std::vector<std::string>& args, Tool& t);
int cmd_export(const std::vector<std::string>& args, Tool& t);
int cmd_check(const std::vector<std::string>& args, Tool& t);
int cmd_log2csv(const std::vector<std::string>& args, Tool& t);

}  // namespace qvndb
