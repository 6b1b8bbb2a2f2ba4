// qvndb's inputs and outputs, a part at a time, so memory stays the same whatever a list's size.
// An input is read from its start as often as a command needs (a second pass follows what the
// first learnt): a file where it is, standard input in memory up to 1 MB and past that in a
// nameless temporary file in $TMPDIR (else /tmp). An output is written as it is made: "-" to
// standard output, a pipe, terminal or device as a stream, a regular file through a replacement
// put in its place at the end (the writer rule). Failures are said as "qvndb: NAME: text".
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class ReplacementFile;
}

namespace qvndb {

struct Tool;

class Input {
 public:
  // Appends the next part of the text to `out`; false (nothing appended) at its end.
  using Source = std::function<bool(std::string& out)>;
  Input(Tool& t, std::string name);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  // False (reported) when it cannot be read: missing, not a regular file, too big.
  bool open();
  // The text from byte `at` on; Windows-1252 turned into UTF-8 when `windows1252`. A read
  // error ends it early (report_failure() says it).
  Source from(uint64_t at, bool windows1252 = false);
  // Reads it all: whether the whole text is UTF-8.
  bool utf8();
  // Says the read error met by a source, if any (once); true when there was one.
  bool report_failure();
  const std::string& name() const { return name_; }

 private:
  int read(uint64_t at, char* p, size_t n, size_t& got);
  int hold_standard_input();

  Tool& t_;
  std::string name_;
  int fd_ = -1;
  std::string memory_;  // standard input that fit in memory
  bool in_memory_ = false;
  int error_ = 0;
  bool said_ = false;
};

class Output {
 public:
  Output(Tool& t, std::string name);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // False (reported) when it cannot be written.
  bool open();
  void put(std::string_view text);
  bool ok() const { return error_ == 0; }
  // Writes what is left and puts a file in its place; false (reported) on a write error.
  bool finish();

 private:
  void flush();

  Tool& t_;
  std::string name_;
  std::string buffer_;
  enum class Kind { standard_output, stream, file } kind_ = Kind::file;
  int fd_ = -1;
  std::unique_ptr<platform::ReplacementFile> file_;
  int error_ = 0;
};

}  // namespace qvndb
