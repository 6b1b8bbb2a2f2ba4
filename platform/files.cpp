// Case-blind names, old-style patterns and crash-safe writes.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <filesystem>

namespace platform {
namespace {

// Gives path-based file operations that tolerate a name spelled in the wrong case. Names to be
// read, appended to or rewritten pass through resolve_name, which falls back on a scan of the
// folder, before they reach the system calls. A rewrite goes through ReplacementFile: open makes a
// temporary file in the target's folder, write fills it, and commit syncs it and renames it over
// the target, in that order. Appending works in place and cuts the file back to its earlier size
// on failure.
std::pair<std::string, std::string> split(const std::string& path) {
  size_t p = path.rfind('/');
  if (p == std::string::npos) return {".", path};
  return {p == 0 ? "/" : path.substr(0, p), path.substr(p + 1)};
}

bool glob_match(const char* p, const char* s) {
  // Iterative '*' matching with one backtrack point: linear enough for file names.
  const char* star = nullptr;
  // Start of the current try for the last star; a mismatch moves it on by one. With "*b" against
  // "abb" the first b matches too early, so the star is stretched to "ab" and the last b fits.
  const char* resume = nullptr;
  while (*s) {
    if (*p == '?' || (*p && std::tolower(static_cast<unsigned char>(*p)) ==
                                std::tolower(static_cast<unsigned char>(*s)))) {
      ++p;
      ++s;
    } else if (*p == '*') {
      star = p++;
      resume = s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

}  // namespace

std::string resolve_name(const std::string& name) {
  struct stat st;
  // A name that exists as spelled wins over one differing in case, and the folder is not read.
  if (name.empty() || ::stat(name.c_str(), &st) == 0) return name;
  auto [dir, base] = split(name);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    if (strcasecmp(e->d_name, base.c_str()) == 0) {
      // A bare name stays bare, without the "./" that split's folder would put before it.
      found = (name.find('/') == std::string::npos) ? e->d_name : dir + "/" + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

bool file_exists(const std::string& name) {
  struct stat st;
  return ::stat(resolve_name(name).c_str(), &st) == 0;
}

bool dos_match(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // "X.*" also matches "X" without an extension, as the old system did.
  if (pattern.size() > 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos &&
      glob_match(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str()))
    return true;
  return glob_match(pattern.c_str(), name.c_str());
}

int list_dir(const std::string& dir, const std::string& pattern, std::vector<DirEntry>& out) {
  out.clear();
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return errno;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n.empty() || n[0] == '.') continue;
    if (!dos_match(pattern, n)) continue;
    struct stat st;
    // readdir gives bare names; without the folder, stat would look in the current one.
    std::string full = (dir.empty() || dir == ".") ? n : dir + "/" + n;
    // stat follows links, so a link to a folder counts as a folder; an entry whose stat fails is
    // listed as none.
    bool is_dir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    out.push_back({n, is_dir});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return 0;
}

int read_file(const std::string& name, std::string& out) {
  out.clear();
  int fd = ::open(resolve_name(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close, which may overwrite errno.
      int e = errno;
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return 0;
}

int write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take less than asked, as on a nearly full disk; the next round sends the rest or
    // gets the error.
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target)) {}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

int ReplacementFile::open(mode_t mode) {
  auto [dir, base] = split(target_);
  // Rename cannot cross file systems, so the temporary file lies in the target's own folder. Its
  // leading dot hides it from list_dir.
  std::string tmpl = dir + "/." + base + ".tmpXXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  fd_ = fd;
  // mkostemp has put the real name into tmpl. Keeping it before fchmod lets the destructor remove
  // the file if that fails.
  temp_ = tmpl;
  return ::fchmod(fd_, mode & 07777) != 0 ? errno : 0;
}

int ReplacementFile::write(const char* p, size_t n) { return write_all(fd_, p, n); }

int ReplacementFile::commit() {
  // The data must be on the disk before the rename, or a power loss could leave the target's name
  // on incomplete content.
  int e = ::fsync(fd_) != 0 ? errno : 0;
  if (::close(fd_) != 0 && !e) e = errno;
  // Cleared even after a failed close, so that the destructor does not close the number a second
  // time.
  fd_ = -1;
  if (!e && ::rename(temp_.c_str(), target_.c_str()) != 0) e = errno;
  if (e) return e;  // the destructor removes the temporary file
  temp_.clear();
  // Syncing the folder makes the rename itself last. A failure here is not reported, as the new
  // content is already in place.
  int dfd = ::open(split(target_).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

mode_t replacement_mode(const std::string& target) {
  struct stat st;
  return ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : 0644;
}

int write_file_atomic(const std::string& name, const std::string& data) {
  std::string target = resolve_name(name);
  ReplacementFile f(target);
  if (int e = f.open(replacement_mode(target))) return e;
  if (int e = f.write(data.data(), data.size())) return e;
  return f.commit();
}

int append_file(const std::string& name, const std::string& data) {
  int fd = ::open(resolve_name(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  struct stat st;
  // The size before the write is what a failed append is cut back to.
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return e;
  }
  int e = write_all(fd, data.data(), data.size());
  if (!e && ::fsync(fd) != 0) e = errno;
  // What a full disk let through is taken back: the file never ends in half a line.
  if (e && ::ftruncate(fd, st.st_size) == 0) ::fsync(fd);
  if (::close(fd) != 0 && !e) e = errno;
  return e;
}

std::string installed_data_file(const std::string& name) {
  std::vector<std::string> dirs;
  char exe[4096];
  // readlink adds no closing null, so one byte is left free for it.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    // A program at /opt/q/bin/prog looks in /opt/q/bin/../share/quorvan.
    dirs.push_back((std::filesystem::path(exe).parent_path() / ".." / "share" / "quorvan").string());
  }
  dirs.push_back(QVN_DATA_DIR);
  for (const auto& d : dirs) {
    std::string path = resolve_name(d + "/" + name);
    // With an error_code a missing path gives false instead of an exception.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return "";
}

std::string errno_text(int err) {
  switch (err) {
    case ENOENT: return "file inesistente";
    case EACCES:
    case EPERM: return "permesso negato";
    case EISDIR: return "e` una cartella";
    case ENOTDIR: return "percorso non valido";
    case ENOSPC: return "disco pieno";
    case EDQUOT: return "spazio su disco esaurito";
    case EROFS: return "file system in sola lettura";
    case EIO: return "errore di lettura o scrittura";
    case ENAMETOOLONG: return "nome troppo lungo";
    case ENOMEM: return "memoria insufficiente";
    default: return "errore " + std::to_string(err);
  }
}

}  // namespace platform
