// The real file system, the loops over it and the reasons' texts.
#include "platform/files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

// Passes file calls to the operating system behind a replaceable object. files() hands out the
// object held here, making a RealFileSystem on first use, and set_file_system puts another in its
// place. The real methods turn the system's -1 and errno into a returned errno value. The loops
// and the folder sync call through files(), so they follow whichever object is installed.
std::unique_ptr<FileSystem> g_files;

// The system call must be the argument itself, so that errno is read before another call can
// change it.
int err_of(int r) { return r < 0 ? errno : 0; }

}  // namespace

int RealFileSystem::open(const std::string& path, int flags, mode_t mode, int& fd) {
  // A signal can interrupt the call; it is repeated so that callers need not handle EINTR. After a
  // failure fd is -1.
  do fd = ::open(path.c_str(), flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

int RealFileSystem::read(int fd, char* p, size_t n, size_t& got) {
  ssize_t r;
  do r = ::read(fd, p, n);
  while (r < 0 && errno == EINTR);
  // got is 0 at the end of the file and on an error alike; the return value tells them apart.
  got = r > 0 ? static_cast<size_t>(r) : 0;
  return r < 0 ? errno : 0;
}

int RealFileSystem::pread(int fd, char* p, size_t n, off_t at, size_t& got) {
  ssize_t r;
  do r = ::pread(fd, p, n, at);
  while (r < 0 && errno == EINTR);
  got = r > 0 ? static_cast<size_t>(r) : 0;
  return r < 0 ? errno : 0;
}

int RealFileSystem::write(int fd, const char* p, size_t n, size_t& put) {
  ssize_t w;
  do w = ::write(fd, p, n);
  while (w < 0 && errno == EINTR);
  put = w > 0 ? static_cast<size_t>(w) : 0;
  return w < 0 ? errno : 0;
}

int RealFileSystem::fstat(int fd, struct stat& st) { return err_of(::fstat(fd, &st)); }

int RealFileSystem::stat(const std::string& path, struct stat& st, bool follow) {
  return err_of(follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st));
}

int RealFileSystem::read_link(const std::string& path, std::string& target) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  if (n < 0) return errno;
  // readlink cuts a long target without saying so, hence a completely filled buffer counts as too
  // long.
  if (static_cast<size_t>(n) >= sizeof buf) return ENAMETOOLONG;
  target.assign(buf, static_cast<size_t>(n));
  return 0;
}

int RealFileSystem::fsync(int fd) { return err_of(::fsync(fd)); }
int RealFileSystem::truncate(int fd, off_t size) { return err_of(::ftruncate(fd, size)); }
int RealFileSystem::chmod(int fd, mode_t mode) { return err_of(::fchmod(fd, mode)); }
int RealFileSystem::chown(int fd, uid_t uid, gid_t gid) { return err_of(::fchown(fd, uid, gid)); }

int RealFileSystem::rename(const std::string& from, const std::string& to) {
  return err_of(::rename(from.c_str(), to.c_str()));
}

int RealFileSystem::unlink(const std::string& path) { return err_of(::unlink(path.c_str())); }

int RealFileSystem::list(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return errno;
  while (dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.emplace_back(e->d_name);
  ::closedir(d);
  return 0;
}

int RealFileSystem::may_write(const std::string& path) {
  return err_of(::access(path.c_str(), W_OK));
}

int RealFileSystem::close(int fd) { return err_of(::close(fd)); }

FileSystem& files() {
  if (!g_files) g_files = std::make_unique<RealFileSystem>();
  return *g_files;
}

// The previous object is destroyed here, so a reference taken earlier from files() must not be
// used afterwards. Passing null makes the next files() build a real one.
void set_file_system(std::unique_ptr<FileSystem> fs) { g_files = std::move(fs); }

int read_fully(int fd, char* p, size_t n, size_t& got) {
  got = 0;
  while (got < n) {
    size_t r = 0;
    if (int e = files().read(fd, p + got, n - got, r)) return e;
    // The end of the file is no error; a caller that needs n bytes has to compare got with n.
    if (r == 0) break;
    got += r;
  }
  return 0;
}

int write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    size_t w = 0;
    if (int e = files().write(fd, p, n, w)) return e;
    // A write that takes nothing and reports nothing would keep this loop running for ever.
    if (w == 0) return EIO;
    p += w;
    n -= w;
  }
  return 0;
}

int sync_folder(const std::string& dir) {
  int fd;
  if (int e = files().open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, fd)) return e;
  int e = files().fsync(fd);
  // The folder is closed whatever fsync returned, and the first error is the one reported.
  if (int c = files().close(fd); !e) e = c;
  return e;
}

std::pair<std::string, std::string> split_path(const std::string& path) {
  size_t p = path.rfind('/');
  if (p == std::string::npos) return {".", path};
  // "/a" gives "/" and "a", "a/b" gives "a" and "b"; the root needs its own case because the part
  // before its slash is empty.
  return {p == 0 ? "/" : path.substr(0, p), path.substr(p + 1)};
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  // Without the root case "/" and "a" would become "//a".
  return dir == "/" ? "/" + name : dir + "/" + name;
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
    case kNotRegular: return "non e` un file normale";
    case kTooBig: return "file troppo grande";
    case kHardLinked: return "ha altri nomi (link fisici)";
    case ENXIO: return "nessuno legge dall'altra parte";
    case ELOOP: return "troppi link simbolici";
    default: return "errore " + std::to_string(err);
  }
}

}  // namespace platform
