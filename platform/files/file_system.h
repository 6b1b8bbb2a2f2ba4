// The files service's one way to the medium: every call the suite makes on files goes
// through a FileSystem, the real one or, under the test backends, one that fails chosen calls
// with a chosen errno (test_files.h). Functions return 0 or an errno value; a path's folder
// is "." for a bare name.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The calls the suite makes; each returns 0 or an errno value.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const std::string& path, int flags, mode_t mode, int& fd) = 0;
  // One read (got 0 at the end) or one write; EINTR is retried inside.
  virtual int read(int fd, char* p, size_t n, size_t& got) = 0;
  virtual int pread(int fd, char* p, size_t n, off_t at, size_t& got) = 0;
  virtual int write(int fd, const char* p, size_t n, size_t& put) = 0;
  virtual int fstat(int fd, struct stat& st) = 0;
  // `follow`: through symbolic links (stat), else the name itself (lstat).
  virtual int stat(const std::string& path, struct stat& st, bool follow) = 0;
  virtual int read_link(const std::string& path, std::string& target) = 0;
  virtual int fsync(int fd) = 0;
  virtual int truncate(int fd, off_t size) = 0;
  virtual int chmod(int fd, mode_t mode) = 0;
  virtual int chown(int fd, uid_t uid, gid_t gid) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  // Every name in `dir` ("." and ".." left out), in no order.
  virtual int list(const std::string& dir, std::vector<std::string>& names) = 0;
  // access(W_OK): whether this user may write the file.
  virtual int may_write(const std::string& path) = 0;
  virtual int close(int fd) = 0;
};

class RealFileSystem : public FileSystem {
 public:
  int open(const std::string& path, int flags, mode_t mode, int& fd) override;
  int read(int fd, char* p, size_t n, size_t& got) override;
  int pread(int fd, char* p, size_t n, off_t at, size_t& got) override;
  int write(int fd, const char* p, size_t n, size_t& put) override;
  int fstat(int fd, struct stat& st) override;
  int stat(const std::string& path, struct stat& st, bool follow) override;
  int read_link(const std::string& path, std::string& target) override;
  int fsync(int fd) override;
  int truncate(int fd, off_t size) override;
  int chmod(int fd, mode_t mode) override;
  int chown(int fd, uid_t uid, gid_t gid) override;
  int rename(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  int list(const std::string& dir, std::vector<std::string>& names) override;
  int may_write(const std::string& path) override;
  int close(int fd) override;
};

FileSystem& files();
void set_file_system(std::unique_ptr<FileSystem> fs);

// The suite's own refusals, as errno values that no device error shares (so the library's
// device dialogue does not ask about them; errno_text names them).
constexpr int kNotRegular = EMEDIUMTYPE;  // a device, FIFO, socket or folder where a file is meant
constexpr int kTooBig = EOVERFLOW;        // more than a whole-file reader takes
constexpr int kHardLinked = EMLINK;       // a rewrite would split the file's other names off
// What a whole-file reader takes at most: a database of seven million records.
constexpr size_t kReadLimit = size_t{512} << 20;

// Reads until `n` bytes or the end; `got` says how many came.
int read_fully(int fd, char* p, size_t n, size_t& got);
// Writes all of [p, p + n) to fd.
int write_all(int fd, const char* p, size_t n);
// Syncs a folder, so that a name made or changed in it outlives a power loss.
int sync_folder(const std::string& dir);

// The folder and the last part of a path; a name in a folder ("x" stays "x" in ".").
std::pair<std::string, std::string> split_path(const std::string& path);
std::string join_path(const std::string& dir, const std::string& name);

// The reason of a failed file operation in a few Italian words, for the suite's messages.
std::string errno_text(int err);

}  // namespace platform
