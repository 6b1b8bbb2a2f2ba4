// Binary copy through a temporary file beside the destination.
#include "screenlib/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files.h"
#include "screenlib/crit_error.h"

namespace {

constexpr size_t kCopyBlock = 1 << 16;

// The source streamed block by block into a temporary file beside the destination, synced and
// renamed over it: the destination is the old file or the whole copy, never half of one.
// `op` tells which kind of step failed. 0 or an errno value.
int copy_through_temp(const char* source, const char* destination, CritOp& op) {
  op = CritOp::Open;
  // Not blocking: a pipe picked by mistake is refused below instead of hanging the copy.
  int in = ::open(platform::resolve_name(source).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return errno;
  struct stat st;
  if (int e = ::fstat(in, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL)) {
    ::close(in);
    return e;
  }
  op = CritOp::Write;
  const std::string target = platform::resolve_name(destination);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // A file that could not be truncated in place is not replaced behind its back either.
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    int e = errno;
    ::close(in);
    return e;
  }
  platform::ReplacementFile out(target);
  int e = out.open(exists && S_ISREG(old.st_mode) ? old.st_mode & 07777 : 0644);
  std::vector<char> buf(kCopyBlock);
  while (!e) {
    op = CritOp::Read;
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno != EINTR) e = errno;
      continue;
    }
    if (n == 0) break;
    op = CritOp::Write;
    e = out.write(buf.data(), static_cast<size_t>(n));
  }
  ::close(in);
  if (e) return e;
  op = CritOp::Write;
  return out.commit();
}

}  // namespace

int16_t Copy_File(const char* source, const char* destination) {
  int err = Crit_Retry([&](CritOp& op) { return copy_through_temp(source, destination, op); });
  return err == 0 ? 1 : 0;
}
