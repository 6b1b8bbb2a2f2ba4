// The test file system: the real calls on the test's own folder, of which chosen ones fail
// with a chosen errno (a full disk, a read-only medium, a device error), so such faults need
// no real device. A fault matches a kind of call and a part of the name (for calls on an open
// descriptor, the name it was opened by; a rewrite's temporary file holds the name it
// replaces); it lets `skip` matching calls pass first, then fails every later one.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace platform {

enum class FileOp {
  Open,    // for reading
  Create,  // open for writing (also creating)
  Read, Write, Stat, Sync, Truncate, Chmod, Chown, Rename, Unlink, List, Close,
};

class TestFileSystem : public RealFileSystem {
 public:
  void fail(FileOp op, int err, std::string name_part = "", int skip = 0);
  // A disk with `bytes` free: writes take from it; the write that reaches the end puts what
  // still fits, later ones fail with ENOSPC. A negative value: no limit (the start).
  void set_free_space(long long bytes) { free_space_ = bytes; }
  // Every call that would change the medium fails with EROFS, as on a write-protected one.
  void read_only();
  // fstat reports `size` bytes for files whose name holds `name_part`.
  void fake_size(std::string name_part, off_t size);
  // stat and fstat report a character device for names holding `name_part` (a device as a
  // target, without touching a real one).
  void fake_device(std::string name_part);
  void clear();
  int failed() const { return failed_; }  // calls failed so far
  // Called before every call (a test's way to act at an exact moment).
  std::function<void(FileOp, const std::string&)> before;

  int open(const std::string& path, int flags, mode_t mode, int& fd) override;
  int read(int fd, char* p, size_t n, size_t& got) override;
  int pread(int fd, char* p, size_t n, off_t at, size_t& got) override;
  int write(int fd, const char* p, size_t n, size_t& put) override;
  int fstat(int fd, struct stat& st) override;
  int stat(const std::string& path, struct stat& st, bool follow) override;
  int fsync(int fd) override;
  int truncate(int fd, off_t size) override;
  int chmod(int fd, mode_t mode) override;
  int chown(int fd, uid_t uid, gid_t gid) override;
  int rename(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  int list(const std::string& dir, std::vector<std::string>& names) override;
  int may_write(const std::string& path) override;
  int close(int fd) override;

 private:
  struct Fault {
    FileOp op;
    int err;
    std::string part;
    int skip;
  };
  // 0, or the errno of the first fault that matches.
  int check(FileOp op, const std::string& path);
  std::string name_of(int fd) const;
  std::vector<Fault> faults_;
  void fake(const std::string& name, struct stat& st) const;
  std::vector<std::pair<std::string, off_t>> sizes_;
  std::vector<std::string> devices_;
  mutable std::mutex mu_;  // the table of open descriptors
  std::map<int, std::string> open_;
  int failed_ = 0;
  long long free_space_ = -1;
};

}  // namespace platform
