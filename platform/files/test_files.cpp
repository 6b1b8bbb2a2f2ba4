// The test file system: real calls, chosen ones failed.
#include "platform/files/test_files.h"

#include <fcntl.h>

#include <algorithm>

namespace platform {

// Sits in front of the real file calls and decides for each whether it fails. The overrides ask
// check() first and go on to the real call when it gives 0; close() does it the other way round,
// and may_write() looks through the faults itself. open() records the path under its descriptor
// and close() drops it, so calls that have just a descriptor can still be matched by name. Sizes
// and device types are changed in the answers of stat() and fstat(), not on the disk.
void TestFileSystem::fail(FileOp op, int err, std::string name_part, int skip) {
  faults_.push_back({op, err, std::move(name_part), skip});
}

void TestFileSystem::read_only() {
  // Write is not in the list: opening for writing already fails as Create, but a descriptor opened
  // before this call can still write.
  for (FileOp op : {FileOp::Create, FileOp::Truncate, FileOp::Chmod, FileOp::Chown,
                    FileOp::Rename, FileOp::Unlink})
    fail(op, EROFS);
}

void TestFileSystem::fake_size(std::string name_part, off_t size) {
  sizes_.emplace_back(std::move(name_part), size);
}

void TestFileSystem::fake_device(std::string name_part) { devices_.push_back(std::move(name_part)); }

// The failed() count, the `before` hook and the table of open descriptors survive this.
void TestFileSystem::clear() {
  free_space_ = -1;
  faults_.clear();
  sizes_.clear();
  devices_.clear();
}

void TestFileSystem::fake(const std::string& name, struct stat& st) const {
  // When several parts match, the last one added wins. Sizes come before devices because the type
  // is still regular here.
  for (const auto& [part, size] : sizes_)
    if (S_ISREG(st.st_mode) && name.find(part) != std::string::npos) st.st_size = size;
  for (const auto& part : devices_)
    if (name.find(part) != std::string::npos) st.st_mode = (st.st_mode & ~S_IFMT) | S_IFCHR;
}

int TestFileSystem::check(FileOp op, const std::string& path) {
  if (before) before(op, path);
  for (Fault& f : faults_) {
    if (f.op != op || path.find(f.part) == std::string::npos) continue;
    // A skipped match does not end the search, so a later fault can still fail this same call.
    // With skip 2, two matching calls pass and the third fails.
    if (f.skip > 0) {
      --f.skip;
      continue;
    }
    ++failed_;
    return f.err;
  }
  return 0;
}

std::string TestFileSystem::name_of(int fd) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = open_.find(fd);
  return it == open_.end() ? "" : it->second;
}

int TestFileSystem::open(const std::string& path, int flags, mode_t mode, int& fd) {
  // O_RDONLY has no bit to test, so a call without any of these flags counts as reading.
  bool writing = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
  if (int e = check(writing ? FileOp::Create : FileOp::Open, path)) return e;
  int e = RealFileSystem::open(path, flags, mode, fd);
  if (!e) {
    std::lock_guard<std::mutex> lock(mu_);
    open_[fd] = path;
  }
  return e;
}

int TestFileSystem::read(int fd, char* p, size_t n, size_t& got) {
  got = 0;
  if (int e = check(FileOp::Read, name_of(fd))) return e;
  return RealFileSystem::read(fd, p, n, got);
}

int TestFileSystem::pread(int fd, char* p, size_t n, off_t at, size_t& got) {
  got = 0;
  if (int e = check(FileOp::Read, name_of(fd))) return e;
  return RealFileSystem::pread(fd, p, n, at, got);
}

int TestFileSystem::write(int fd, const char* p, size_t n, size_t& put) {
  put = 0;
  if (int e = check(FileOp::Write, name_of(fd))) return e;
  if (free_space_ >= 0) {
    if (free_space_ == 0 && n > 0) {
      ++failed_;
      return ENOSPC;
    }
    // With 10 bytes free, a write of 16 puts 10 and succeeds; the next one gets ENOSPC.
    n = std::min<size_t>(n, static_cast<size_t>(free_space_));
  }
  int e = RealFileSystem::write(fd, p, n, put);
  // Charges what was really put, which may be less than n.
  if (free_space_ >= 0) free_space_ -= static_cast<long long>(put);
  return e;
}

int TestFileSystem::fstat(int fd, struct stat& st) {
  const std::string name = name_of(fd);
  if (int e = check(FileOp::Stat, name)) return e;
  int e = RealFileSystem::fstat(fd, st);
  if (!e) fake(name, st);
  return e;
}

int TestFileSystem::stat(const std::string& path, struct stat& st, bool follow) {
  if (int e = check(FileOp::Stat, path)) return e;
  int e = RealFileSystem::stat(path, st, follow);
  // A link looked at without following stays a link, so code that walks links by hand still
  // reaches the target.
  if (!e && !S_ISLNK(st.st_mode)) fake(path, st);
  return e;
}

int TestFileSystem::fsync(int fd) {
  if (int e = check(FileOp::Sync, name_of(fd))) return e;
  return RealFileSystem::fsync(fd);
}

int TestFileSystem::truncate(int fd, off_t size) {
  if (int e = check(FileOp::Truncate, name_of(fd))) return e;
  return RealFileSystem::truncate(fd, size);
}

int TestFileSystem::chmod(int fd, mode_t mode) {
  if (int e = check(FileOp::Chmod, name_of(fd))) return e;
  return RealFileSystem::chmod(fd, mode);
}

int TestFileSystem::chown(int fd, uid_t uid, gid_t gid) {
  if (int e = check(FileOp::Chown, name_of(fd))) return e;
  return RealFileSystem::chown(fd, uid, gid);
}

int TestFileSystem::rename(const std::string& from, const std::string& to) {
  // Matched by the new name, not the temporary one.
  if (int e = check(FileOp::Rename, to)) return e;
  return RealFileSystem::rename(from, to);
}

int TestFileSystem::unlink(const std::string& path) {
  if (int e = check(FileOp::Unlink, path)) return e;
  return RealFileSystem::unlink(path);
}

int TestFileSystem::list(const std::string& dir, std::vector<std::string>& names) {
  if (int e = check(FileOp::List, dir)) return e;
  return RealFileSystem::list(dir, names);
}

int TestFileSystem::may_write(const std::string& path) {
  // Looks ahead without using up `skip` or calling `before`.
  for (const Fault& f : faults_)
    if (f.op == FileOp::Create && f.err == EROFS && path.find(f.part) != std::string::npos) {
      ++failed_;
      return EROFS;
    }
  return RealFileSystem::may_write(path);
}

int TestFileSystem::close(int fd) {
  std::string name = name_of(fd);
  {
    // Dropped before the real close: afterwards another thread's open() could get the same number,
    // and its entry would be lost.
    std::lock_guard<std::mutex> lock(mu_);
    open_.erase(fd);
  }
  int e = RealFileSystem::close(fd);
  // The descriptor is already closed here, so a made-up failure leaks nothing.
  if (int f = check(FileOp::Close, name)) return f;
  return e;
}

}  // namespace platform
