// Writing to streams: standard output, pipes, terminals and devices, where they are.
#include "platform/files/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_system.h"

namespace platform {

bool is_stream_target(const std::string& name) {
  if (name == "-") return true;
  // /dev/stdout and /dev/fd/N lead to the program's own descriptors through /proc: whatever
  // they reach is written where it is, never replaced.
  std::string p = name;
  for (int hops = 0; hops < 40; ++hops) {
    if (p.rfind("/proc/", 0) == 0 || p.rfind("/dev/fd/", 0) == 0) return true;
    struct stat st;
    if (files().stat(p, st, false) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string to;
    if (files().read_link(p, to) != 0) break;
    p = to.empty() || to[0] == '/' ? to : join_path(split_path(p).first, to);
  }
  struct stat st;
  return files().stat(name, st, true) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

int open_stream(const std::string& name, int& fd) {
  if (int e = files().open(name, O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd))
    return e;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return 0;
}

int write_stream(const std::string& name, const std::string& data) {
  if (name == "-") return write_all(STDOUT_FILENO, data.data(), data.size());
  int fd;
  if (int e = open_stream(name, fd)) return e;
  int e = write_all(fd, data.data(), data.size());
  if (int c = files().close(fd); !e) e = c;
  return e;
}

}  // namespace platform
