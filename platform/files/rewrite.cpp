// Crash-safe rewrites: a temporary file beside the file reached through the links, renamed
// over it once synced, the folder synced after.
#include "platform/files/rewrite.h"

#include <fcntl.h>

#include "platform/files/file_system.h"
#include "platform/files/names.h"
#include "platform/files/temporary.h"

namespace platform {
namespace {

// Follows `path` through symbolic links to the name of the file they reach (which need not
// exist yet: a link may name a file to be made).
int follow_links(const std::string& path, std::string& out) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    int e = files().stat(p, st, false);
    if (e == ENOENT || (!e && !S_ISLNK(st.st_mode))) {
      out = p;
      return 0;
    }
    if (e) return e;
    std::string to;
    if ((e = files().read_link(p, to))) return e;
    p = to.empty() || to[0] == '/' ? to : join_path(split_path(p).first, to);
  }
  return ELOOP;
}

// The refusals of a rewrite for an existing file.
int refusal(const std::string& target, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return kNotRegular;
  // No write permission for anyone is a protection even root respects here.
  if ((st.st_mode & 0222) == 0) return EACCES;
  if (int e = files().may_write(target)) return e;
  if (st.st_nlink > 1) return kHardLinked;
  return 0;
}

}  // namespace

ReplacementFile::ReplacementFile(std::string name) : name_(std::move(name)) {}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) files().close(fd_);
  if (!temp_.empty()) files().unlink(temp_);
  forget_temporary(slot_);
}

int ReplacementFile::open(mode_t mode) {
  if (int e = follow_links(resolve_name(name_), target_)) return e;
  int e = files().stat(target_, old_, false);
  exists_ = e == 0;
  if (e && e != ENOENT) return e;
  if (exists_ && (e = refusal(target_, old_))) return e;

  auto [dir, base] = split_path(target_);
  const bool set_mode = exists_ || forced_mode_ >= 0;
  if ((e = make_temporary(dir, base, O_WRONLY, set_mode ? 0600 : mode & 07777, temp_, fd_, slot_)))
    return e;
  if (exists_) {
    struct stat now;
    if ((e = files().fstat(fd_, now))) return e;
    if ((now.st_uid != old_.st_uid || now.st_gid != old_.st_gid) &&
        (e = files().chown(fd_, old_.st_uid, old_.st_gid)))
      return e;  // a file that would change hands is not replaced
  }
  if (set_mode) {
    mode_t bits = forced_mode_ >= 0 ? static_cast<mode_t>(forced_mode_) : old_.st_mode & 07777;
    if ((e = files().chmod(fd_, bits))) return e;
  }
  return 0;
}

int ReplacementFile::write(const char* p, size_t n) {
  return fd_ < 0 ? EBADF : write_all(fd_, p, n);
}

int ReplacementFile::commit() {
  if (fd_ < 0) return EBADF;
  int e = files().fsync(fd_);
  if (int c = files().close(fd_); !e) e = c;
  fd_ = -1;
  if (!e) e = files().rename(temp_, target_);
  if (e) return e;  // the destructor removes the temporary file
  temp_.clear();
  forget_temporary(slot_);
  sync_folder(split_path(target_).first);
  return 0;
}

int write_file_atomic(const std::string& name, const std::string& data) {
  ReplacementFile f(name);
  if (int e = f.open()) return e;
  if (int e = f.write(data.data(), data.size())) return e;
  return f.commit();
}

int check_rewrite(const std::string& name) {
  std::string target;
  if (int e = follow_links(resolve_name(name), target)) return e;
  struct stat st;
  int e = files().stat(target, st, false);
  if (e == ENOENT) return 0;
  return e ? e : refusal(target, st);
}

}  // namespace platform
