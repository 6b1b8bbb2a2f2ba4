// Appending in place, a full disk's part line taken back.
#include "platform/files/append.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files/file_system.h"
#include "platform/files/names.h"

namespace platform {

AppendFile::~AppendFile() { close(); }

int AppendFile::open(const std::string& name, mode_t mode) {
  close();
  const std::string path = resolve_name(name);
  struct stat st;
  int e = files().stat(path, st, true);
  if (e && e != ENOENT) return e;
  const bool made = e == ENOENT;
  if (!e) {
    if (!S_ISREG(st.st_mode)) return kNotRegular;
    if ((st.st_mode & 0222) == 0) return EACCES;
    if ((e = files().may_write(path))) return e;
  }
  if ((e = files().open(path, O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        mode, fd_)))
    return e;
  if (!(e = files().fstat(fd_, st)) && !S_ISREG(st.st_mode)) e = kNotRegular;
  if (e) {
    close();
    return e;
  }
  // The new name goes to the medium with the folder, as after a rewrite.
  if (made) sync_folder(split_path(path).first);
  return 0;
}

int AppendFile::append(const std::string& data) {
  if (fd_ < 0) return EBADF;
  struct stat st;
  if (int e = files().fstat(fd_, st)) return e;
  int e = write_all(fd_, data.data(), data.size());
  if (!e) e = files().fsync(fd_);
  // What a full disk let through is taken back: the file never ends in half a line.
  if (e && files().truncate(fd_, st.st_size) == 0) files().fsync(fd_);
  return e;
}

int AppendFile::close() {
  if (fd_ < 0) return 0;
  int e = files().close(fd_);
  fd_ = -1;
  return e;
}

int append_file(const std::string& name, const std::string& data) {
  AppendFile f;
  if (int e = f.open(name)) return e;
  int e = f.append(data);
  if (int c = f.close(); !e) e = c;
  return e;
}

}  // namespace platform
