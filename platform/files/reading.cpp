// The safe readers: looked at before they are opened, opened without blocking, regular
// files only, held to a size limit.
#include "platform/files/reading.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <new>
#include <stdexcept>

#include "platform/files/names.h"

namespace platform {
namespace {

int kind_error(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISREG(st.st_mode) ? 0 : kNotRegular;
}

ssize_t stream_read(void* cookie, char* buf, size_t size) {
  size_t got = 0;
  if (int e = files().read(*static_cast<int*>(cookie), buf, size, got)) {
    errno = e;
    return -1;
  }
  return static_cast<ssize_t>(got);
}

int stream_close(void* cookie) {
  int* fd = static_cast<int*>(cookie);
  int e = files().close(*fd);
  delete fd;
  if (e) errno = e;
  return e ? -1 : 0;
}

}  // namespace

int open_input(const std::string& name, int& fd) {
  fd = -1;
  const std::string path = resolve_name(name);
  // Looked at first, so a device is not even opened; checked again on what was opened.
  struct stat st;
  if (int e = files().stat(path, st, true)) return e;
  if (int e = kind_error(st)) return e;
  if (int e = files().open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd)) return e;
  int e = files().fstat(fd, st);
  if (!e) e = kind_error(st);
  if (e) {
    files().close(fd);
    fd = -1;
  }
  return e;
}

int read_file(const std::string& name, std::string& out, size_t limit) {
  out.clear();
  int fd;
  if (int e = open_input(name, fd)) return e;
  int e = 0;
  try {
    struct stat st;
    e = files().fstat(fd, st);
    if (!e && static_cast<uint64_t>(st.st_size) > limit) e = kTooBig;
    if (!e) out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    while (!e) {
      size_t n = 0;
      if ((e = files().read(fd, buf, sizeof buf, n)) || n == 0) break;
      // A file that grows while it is read is held to the same limit.
      if (out.size() + n > limit) e = kTooBig;
      else out.append(buf, n);
    }
  } catch (const std::bad_alloc&) {
    e = ENOMEM;
  } catch (const std::length_error&) {
    e = ENOMEM;
  }
  files().close(fd);
  if (e) std::string().swap(out);
  return e;
}

int read_head(const std::string& name, size_t n, std::string& out) {
  out.assign(n, '\0');
  int fd;
  if (int e = open_input(name, fd)) {
    out.clear();
    return e;
  }
  size_t got = 0;
  int e = read_fully(fd, out.data(), n, got);
  files().close(fd);
  out.resize(e ? 0 : got);
  return e;
}

std::FILE* open_input_stream(const std::string& name, int& err) {
  int fd;
  if ((err = open_input(name, fd))) return nullptr;
  int* cookie = new int(fd);
  cookie_io_functions_t io{stream_read, nullptr, nullptr, stream_close};
  std::FILE* f = ::fopencookie(cookie, "rb", io);
  if (!f) {
    err = errno ? errno : ENOMEM;
    stream_close(cookie);
  }
  return f;
}

}  // namespace platform
