// The inputs and outputs of qvndb's commands, a part (64 KB) at a time.
#include "qvndb/streams.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <utility>

#include "platform/files/files.h"
#include "qvndb/tool.h"

namespace qvndb {

namespace {

// Moves text between the commands and files or standard streams. Input::open() settles where the
// text lives, a descriptor or memory_, and each pass made with from() then fetches it through
// read(). Output::open() picks one of three kinds, put() gathers text and flush() sends it on. An
// error met on the way stays in error_ and stops further transfers, so a command can ask once at
// the end, with report_failure() or finish().
constexpr size_t kPart = size_t{1} << 16;
// Standard input up to this size is held in memory; a larger one goes to a temporary file.
constexpr size_t kInMemory = size_t{1} << 20;

// The folder of temporary files: $TMPDIR, else /tmp.
std::string temp_folder() {
  const char* d = std::getenv("TMPDIR");
  return d && *d ? d : "/tmp";
}

}  // namespace

Input::Input(Tool& t, std::string name) : t_(t), name_(std::move(name)) {}

Input::~Input() {
  if (fd_ >= 0) platform::files().close(fd_);
}

bool Input::open() {
  int e = 0;
  if (name_ == "-") {
    e = hold_standard_input();
  } else if (!(e = platform::open_input(name_, fd_))) {
    struct stat st;
    e = platform::files().fstat(fd_, st);
    if (!e && static_cast<uint64_t>(st.st_size) > platform::kReadLimit) e = platform::kTooBig;
  }
  if (e) t_.say(name_, platform::errno_text(e));
  return e == 0;
}

// Standard input read once, kept where it can be read again.
int Input::hold_standard_input() {
  char buf[kPart];
  size_t total = 0;
  // The last, shorter read sets the stream's fail state but still delivers bytes, so gcount() is
  // asked as well.
  while (t_.in.read(buf, sizeof buf) || t_.in.gcount() > 0) {
    const size_t n = static_cast<size_t>(t_.in.gcount());
    if ((total += n) > platform::kReadLimit) return platform::kTooBig;
    if (fd_ < 0 && memory_.size() + n <= kInMemory) {
      memory_.append(buf, n);
      continue;
    }
    if (fd_ < 0) {
      // The first part that would pass kInMemory moves what is held to the file, ahead of the new
      // part, so the order is kept. From then on fd_ is set and later parts go straight there.
      if (int e = platform::open_private_temp(temp_folder() + "/qvndb-input", fd_)) return e;
      if (int e = platform::write_all(fd_, memory_.data(), memory_.size())) return e;
      // The swap gives the memory back, which clear() need not do.
      std::string().swap(memory_);
    }
    if (int e = platform::write_all(fd_, buf, n)) return e;
  }
  if (t_.in.bad()) return EIO;
  in_memory_ = fd_ < 0;
  return 0;
}

// Reads by position, so several sources over one Input do not disturb each other. At the end `got`
// is 0 and the result is still 0.
int Input::read(uint64_t at, char* p, size_t n, size_t& got) {
  got = 0;
  if (in_memory_) {
    if (at < memory_.size()) {
      got = std::min(n, memory_.size() - static_cast<size_t>(at));
      std::memcpy(p, memory_.data() + at, got);
    }
    return 0;
  }
  if (int e = platform::files().pread(fd_, p, n, static_cast<off_t>(at), got)) return e;
  // A file that grows while it is read is held to the same limit.
  return at + got > platform::kReadLimit ? platform::kTooBig : 0;
}

Input::Source Input::from(uint64_t at, bool windows1252) {
  // The copy of `at` inside the lambda is the source's own place in the text. It also holds
  // `this`, so the Input must outlive it.
  return [this, at, windows1252](std::string& out) mutable {
    if (error_) return false;
    char buf[kPart];
    size_t got = 0;
    if ((error_ = read(at, buf, sizeof buf, got)) || got == 0) return false;
    at += got;
    // Windows-1252 has one byte per character, so a part can be converted alone wherever it was
    // cut.
    if (windows1252) out += windows1252_to_utf8(std::string_view(buf, got));
    else out.append(buf, got);
    return true;
  };
}

bool Input::utf8() {
  Source part = from(0);
  std::string text;  // a sequence cut by the end of a part waits for the next one
  bool more = true;
  while (more) {
    more = part(text);
    size_t i = 0;
    while (i < text.size()) {
      uint32_t cp;
      size_t n = utf8_at(text, i, cp);
      // A sequence has at most 4 bytes, so fewer left over may be a cut one: with E2 82 at the end
      // of a part, AC may open the next. Once no part follows, the same remainder counts as
      // invalid.
      if (n == 0 && more && text.size() - i < 4) break;
      if (n == 0) return false;
      i += n;
    }
    text.erase(0, i);
  }
  return true;
}

bool Input::report_failure() {
  if (error_ && !said_) {
    t_.say(name_, platform::errno_text(error_));
    said_ = true;
  }
  return error_ != 0;
}

Output::Output(Tool& t, std::string name) : t_(t), name_(std::move(name)) {}

// Nothing is flushed here: without finish(), text still in buffer_ is lost and a replacement is
// not committed.
Output::~Output() {
  if (fd_ >= 0) platform::files().close(fd_);
}

bool Output::open() {
  if (name_ == "-") {
    kind_ = Kind::standard_output;
  } else if (platform::is_stream_target(name_)) {
    kind_ = Kind::stream;
    error_ = platform::open_stream(name_, fd_);
  } else {
    file_ = std::make_unique<platform::ReplacementFile>(name_);
    error_ = file_->open();
  }
  if (error_) t_.say(name_, "non posso scrivere: " + platform::errno_text(error_));
  return ok();
}

void Output::put(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kPart) flush();
}

void Output::flush() {
  if (error_ || buffer_.empty()) return;
  switch (kind_) {
    case Kind::standard_output:
      t_.out.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
      if (!t_.out) error_ = EIO;
      break;
    case Kind::stream: error_ = platform::write_all(fd_, buffer_.data(), buffer_.size()); break;
    case Kind::file: error_ = file_->write(buffer_.data(), buffer_.size()); break;
  }
  buffer_.clear();
}

bool Output::finish() {
  flush();
  if (!error_) {
    switch (kind_) {
      case Kind::standard_output:
        t_.out.flush();
        if (!t_.out) error_ = EIO;
        break;
      case Kind::stream:
        // An error from close() counts as a write error. fd_ is reset so that the destructor does
        // not close it a second time.
        error_ = platform::files().close(fd_);
        fd_ = -1;
        break;
      // Reached only when every earlier write went well, so a failed output is not committed.
      case Kind::file: error_ = file_->commit(); break;
    }
  }
  if (error_) t_.say(name_, "non posso scrivere: " + platform::errno_text(error_));
  return ok();
}

}  // namespace qvndb
