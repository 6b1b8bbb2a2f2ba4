// The log's file and its lines.
#include "sim/qvnsim_log.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/files/files.h"

namespace qvnsim {
namespace {

constexpr size_t kMaxLoggedMessage = 80;

// A byte as the log shows it.
void append_shown(std::string& out, uint8_t c) {
  static const char hex[] = "0123456789abcdef";
  if (c == '\r')
    out += "\\r";
  else if (c == '\n')
    out += "\\n";
  else if (c == '\\')
    out += "\\\\";
  else if (c >= 0x20 && c < 0x7F)
    out += static_cast<char>(c);
  else
    out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
}

}  // namespace

bool Log::open(const std::string& path, Failure& fail) {
  // Opened without blocking: a FIFO with no reader is reported at once, one with a reader
  // (a terminal, "tail -f") is written as a stream.
  int fd = -1;
  int e = platform::files().open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                 0644, fd);
  if (!e) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f_ = fdopen(fd, "a");
    if (!f_) e = errno;
  }
  if (e) fail = {"log " + path + ": " + file_reason(e, true)};
  return f_ != nullptr;
}

Log::~Log() {
  if (f_) fclose(f_);
}

void Log::heard(uint8_t b, int64_t ms) {
  if (b == '\r') {
    append_shown(message_, b);
    line(ms, message_);
    message_.clear();
    overlong_ = false;
  } else if (b != '\n') {  // the engine drops line feeds too
    if (message_.size() < kMaxLoggedMessage)
      append_shown(message_, b);
    else if (!overlong_)
      message_ += "...", overlong_ = true;
  }
}

void Log::replied(uint8_t b, int64_t ms) {
  std::string shown = "> ";
  append_shown(shown, b);
  line(ms, shown);
}

void Log::line(int64_t ms, const std::string& text) {
  if (!f_) return;
  fprintf(f_, "%lld %s\n", static_cast<long long>(ms), text.c_str());
  fflush(f_);
}

}  // namespace qvnsim
