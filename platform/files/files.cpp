// Case-blind names, old-style patterns, safe readers and crash-safe rewrites, all through
// one FileSystem.
#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <stdexcept>

namespace platform {
namespace {

// Finds, reads, rewrites and appends to files, with the FileSystem behind files() doing nearly all
// the work on the medium. Names are first resolved without regard to case, and readers go through
// open_input, which refuses what is not a regular file. A rewrite runs open, write and commit on a
// ReplacementFile, whose temporary file is finally renamed over the target. Until then its path
// also sits in a fixed table, from which an end signal can remove it; files left by crashed
// processes go at the next rewrite of the same name. Pipes and devices are written where they are.
std::pair<std::string, std::string> split(const std::string& path) {
  size_t p = path.rfind('/');
  if (p == std::string::npos) return {".", path};
  return {p == 0 ? "/" : path.substr(0, p), path.substr(p + 1)};
}

bool glob_match(const char* p, const char* s) {
  // Iterative '*' matching with one backtrack point: linear enough for file names.
  const char* star = nullptr;
  // Text position of the last star's current try. For "*.db" against "a.b.db" the try at the first
  // dot fails on "b"; the position then moves on until the second dot succeeds.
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
  // The text is used up, so the pattern must be too: "a*" matches "a", "a?" does not.
  return *p == 0;
}


// Owns the object that files() returns; empty until first use or after a null is set.
std::unique_ptr<FileSystem> g_files;

// Reads errno straight after the wrapped call, before another call can change it.
int err_of(int r) { return r < 0 ? errno : 0; }

// A name in the folder of `dir`: "x" stays "x" for the current folder.
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

// --- the real file system ---

int RealFileSystem::open(const std::string& path, int flags, mode_t mode, int& fd) {
  // An open interrupted by a signal is simply repeated, so EINTR does not reach the callers.
  do fd = ::open(path.c_str(), flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

int RealFileSystem::read(int fd, char* p, size_t n, size_t& got) {
  ssize_t r;
  do r = ::read(fd, p, n);
  while (r < 0 && errno == EINTR);
  // An error also sets got to 0, so a caller must look at the return value before taking 0 as the
  // end.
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
  // A target that fills the buffer may have been cut off by readlink, so it is refused rather than
  // followed to a wrong name.
  if (static_cast<size_t>(n) >= sizeof buf) return ENAMETOOLONG;
  target.assign(buf, static_cast<size_t>(n));
  return 0;
}

int RealFileSystem::fsync(int fd) { return err_of(::fsync(fd)); }
int RealFileSystem::truncate(int fd, off_t size) { return err_of(::ftruncate(fd, size)); }
int RealFileSystem::chmod(int fd, mode_t mode) { return err_of(::fchmod(fd, mode)); }
int RealFileSystem::chown(int fd, uid_t uid, gid_t gid) { return err_of(::fchown(fd, uid, gid)); }

// An existing `to` is replaced in one step; commit relies on this to show readers either the old
// file or the new one.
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

// Destroys the object in use, so references obtained from files() before this call are dead. After
// a null the next files() makes a real one.
void set_file_system(std::unique_ptr<FileSystem> fs) { g_files = std::move(fs); }

// --- names ---

std::string resolve_name(const std::string& name) {
  struct stat st;
  // The exact spelling comes first, so "a.db" is not mistaken for "A.DB" when both exist.
  if (name.empty() || files().stat(name, st, true) == 0) return name;
  auto [dir, base] = split(name);
  std::vector<std::string> entries;
  // If the folder cannot be listed, the name goes back as given and the caller's own call reports
  // the error.
  if (files().list(dir, entries) != 0) return name;
  for (const auto& e : entries)
    if (strcasecmp(e.c_str(), base.c_str()) == 0)
      return name.find('/') == std::string::npos ? e : dir + "/" + e;
  return name;
}

bool file_exists(const std::string& name) {
  struct stat st;
  return files().stat(resolve_name(name), st, true) == 0;
}

// Pattern "qvn.*" accepts the name "QVN", since a name without a dot is compared with the part
// before ".*"; "QVN.HLP" goes to the plain match at the end.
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
  std::vector<std::string> entries;
  if (int e = files().list(dir.empty() ? "." : dir, entries)) return e;
  for (const auto& n : entries) {
    if (n.empty() || n[0] == '.') continue;
    if (!dos_match(pattern, n)) continue;
    struct stat st;
    // Links are followed, so a link to a folder is a folder. A dangling link fails the stat and is
    // still listed, as a non-folder.
    bool is_dir = files().stat(join(dir, n), st, true) == 0 && S_ISDIR(st.st_mode);
    out.push_back({n, is_dir});
  }
  // The medium gives no order. Names compare by byte value, so "Z" comes before "a" although
  // matching ignores case.
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return 0;
}

// --- reading ---

namespace {

// A folder gets EISDIR, not kNotRegular, so that errno_text can name it as a folder.
int kind_error(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISREG(st.st_mode) ? 0 : kNotRegular;
}

}  // namespace

int open_input(const std::string& name, int& fd) {
  fd = -1;
  const std::string path = resolve_name(name);
  // Looked at first, so a device is not even opened; checked again on what was opened.
  struct stat st;
  if (int e = files().stat(path, st, true)) return e;
  if (int e = kind_error(st)) return e;
  // O_NONBLOCK keeps the open from hanging should the name have become a FIFO since the stat, and
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  if (int e = files().open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd)) return e;
  int e = files().fstat(fd, st);
  if (!e) e = kind_error(st);
  if (e) {
    files().close(fd);
    // After a failure the caller holds no descriptor and has nothing to close.
    fd = -1;
  }
  return e;
}

int read_fully(int fd, char* p, size_t n, size_t& got) {
  got = 0;
  while (got < n) {
    size_t r = 0;
    if (int e = files().read(fd, p + got, n - got, r)) return e;
    // The end before n bytes returns 0 as well; got tells how far the read came.
    if (r == 0) break;
    got += r;
  }
  return 0;
}

int write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    size_t w = 0;
    if (int e = files().write(fd, p, n, w)) return e;
    // Without this a write that takes nothing would be repeated for ever.
    if (w == 0) return EIO;
    p += w;
    n -= w;
  }
  return 0;
}

int read_file(const std::string& name, std::string& out, size_t limit) {
  out.clear();
  int fd;
  if (int e = open_input(name, fd)) return e;
  int e = 0;
  // reserve and append may throw. Catching here turns that into ENOMEM and lets the descriptor be
  // closed in one place below.
  try {
    struct stat st;
    e = files().fstat(fd, st);
    // Tested before the reserve, so an oversized file costs no memory.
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
  // Swapping with an empty string gives the memory back, which clear() need not do; a failed read
  // of a large file leaves no buffer behind.
  if (e) std::string().swap(out);
  return e;
}

int read_head(const std::string& name, size_t n, std::string& out) {
  // Room for n bytes is made first, so that read_fully can write straight into the string; a
  // shorter file is cut to its length at the end.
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

namespace {

// Adapts files().read to the stream library, which expects the count, 0 at the end, or -1 with the
// reason in errno.
ssize_t stream_read(void* cookie, char* buf, size_t size) {
  size_t got = 0;
  if (int e = files().read(*static_cast<int*>(cookie), buf, size, got)) {
    errno = e;
    return -1;
  }
  return static_cast<ssize_t>(got);
}

// Ends the life of both the descriptor and the heap cell holding it; fclose reaches it through the
// stream.
int stream_close(void* cookie) {
  int* fd = static_cast<int*>(cookie);
  int e = files().close(*fd);
  delete fd;
  if (e) errno = e;
  return e ? -1 : 0;
}

}  // namespace

std::FILE* open_input_stream(const std::string& name, int& err) {
  int fd;
  if ((err = open_input(name, fd))) return nullptr;
  // The number lives on the heap because the stream outlasts this call; stream_close deletes it.
  int* cookie = new int(fd);
  // With no write or seek function the stream can be read forwards but not positioned.
  cookie_io_functions_t io{stream_read, nullptr, nullptr, stream_close};
  std::FILE* f = ::fopencookie(cookie, "rb", io);
  if (!f) {
    // Taken before stream_close, which may set errno itself.
    err = errno ? errno : ENOMEM;
    stream_close(cookie);
  }
  return f;
}

// --- temporary files: the list removed on signals, and leftovers of crashes ---

namespace {

constexpr int kTempSlots = 16;
// Fixed storage, because a signal handler must not allocate memory or walk a string that is being
// changed.
char g_temp_path[kTempSlots][PATH_MAX];
volatile sig_atomic_t g_temp_used[kTempSlots];

// Returns the slot, or -1 if the path is too long or the table is full. The file is then still
// removed by its owner, though not on a signal.
int keep_for_signals(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTempSlots; ++i) {
    if (g_temp_used[i]) continue;
    std::memcpy(g_temp_path[i], path.c_str(), path.size() + 1);
    // Raised after the copy: the handler unlinks the path of a slot whose flag is set, so the path
    // has to be complete by then.
    g_temp_used[i] = 1;
    return i;
  }
  return -1;
}

// Resets the caller's slot to -1, so a second call does nothing; commit and the destructor may
// both make one.
void forget_for_signals(int& slot) {
  if (slot >= 0) g_temp_used[slot] = 0;
  slot = -1;
}

// Restores the default action and raises the signal again, so the parent sees a process ended by
// that signal. The signal is blocked while the handler runs and takes effect when it returns.
void on_end_signal(int sig) {
  remove_temporary_files();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// The prefix of the temporary files of `base`; the full name adds "PID-XXXXXX".
std::string temp_prefix(const std::string& base) { return "." + base + ".tmp-"; }

// A process's temporary file outlives it only by a crash. One whose process still runs is
// left alone unless it is old enough that the number must belong to a later process.
bool is_leftover(const std::string& dir, const std::string& name, const std::string& prefix) {
  constexpr auto kStale = std::chrono::hours(1);
  bool ours = name.compare(0, prefix.size(), prefix) == 0;
  // Names of earlier versions: ".NAME.tmpXXXXXX", no process number.
  const std::string old_prefix = prefix.substr(0, prefix.size() - 1);
  // For "a.db" the older form is ".a.db.tmp" plus exactly six characters; the length test keeps
  // longer names out.
  bool old = !ours && name.size() == old_prefix.size() + 6 &&
             name.compare(0, old_prefix.size(), old_prefix) == 0;
  if (!ours && !old) return false;
  struct stat st;
  // The name itself is examined, not what it links to, so a symbolic link is not taken for a
  // leftover.
  if (files().stat(join(dir, name), st, false) != 0 || !S_ISREG(st.st_mode)) return false;
  auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
  if (age > kStale) return true;
  // With no process number to ask about, a young file may still be in use and stays.
  if (old) return false;
  char* end = nullptr;
  // In ".a.db.tmp-4711-Ab12Cd" this reads 4711 and stops at the dash; a name without number and
  // dash is left alone.
  long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
  if (pid <= 0 || !end || *end != '-') return false;
  if (pid == ::getpid()) return false;
  // Signal 0 delivers nothing and just tests for the process. ESRCH means it is gone, whereas
  // EPERM means it runs under another user, so the file stays.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Failures to list or unlink are ignored, since clearing old files must not stop the rewrite that
// asked for it.
void remove_leftovers(const std::string& dir, const std::string& base) {
  std::vector<std::string> entries;
  if (files().list(dir, entries) != 0) return;
  const std::string prefix = temp_prefix(base);
  for (const auto& n : entries)
    if (is_leftover(dir, n, prefix)) files().unlink(join(dir, n));
}

// Follows `path` through symbolic links to the name of the file they reach (which need not
// exist yet: a link may name a file to be made).
int follow_links(const std::string& path, std::string& out) {
  std::string p = path;
  // The bound ends a ring of links, which would otherwise be followed for ever.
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
    // A relative target counts from the link's own folder: "/a/x" pointing to "b/y" leads to
    // "/a/b/y".
    p = to.empty() || to[0] == '/' ? to : join(split(p).first, to);
  }
  return ELOOP;
}

// The refusals of a rewrite for an existing file.
int refusal(const std::string& target, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return kNotRegular;
  // No write permission for anyone is a protection even root respects here.
  if ((st.st_mode & 0222) == 0) return EACCES;
  // A rename needs rights on the folder, not on the file it replaces, so the file's own write
  // permission has to be asked for here.
  if (int e = files().may_write(target)) return e;
  if (st.st_nlink > 1) return kHardLinked;
  return 0;
}

std::string random_tag() {
  static std::mt19937 rng(std::random_device{}());
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s(6, 'x');
  // sizeof counts the closing null, hence the minus 1, which leaves 62 characters to choose from.
  for (char& c : s) c = kChars[rng() % (sizeof kChars - 1)];
  return s;
}

}  // namespace

// Calls unlink directly because this also runs inside the signal handler, where files() might have
// to allocate an object.
void remove_temporary_files() {
  for (int i = 0; i < kTempSlots; ++i)
    if (g_temp_used[i]) ::unlink(g_temp_path[i]);
}

void remove_temporaries_on_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_end_signal;
  // Blocks further signals while the handler runs, so a second one cannot cut the removal short.
  sigfillset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

// --- rewriting ---

ReplacementFile::ReplacementFile(std::string name) : name_(std::move(name)) {}

// Cleans up after a rewrite that stopped early; after a successful commit there is nothing left to
// do. The slot is released after the unlink, so a signal in between still finds the path.
ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) files().close(fd_);
  if (!temp_.empty()) files().unlink(temp_);
  forget_for_signals(slot_);
}

int ReplacementFile::open(mode_t mode) {
  // The file at the end of the links is the one replaced, so the links themselves survive the
  // rename.
  if (int e = follow_links(resolve_name(name_), target_)) return e;
  int e = files().stat(target_, old_, false);
  exists_ = e == 0;
  if (e && e != ENOENT) return e;
  // Refused before a temporary file is made, so a refusal leaves nothing behind.
  if (exists_ && (e = refusal(target_, old_))) return e;

  auto [dir, base] = split(target_);
  remove_leftovers(dir, base);
  // An existing file's bits, or forced ones, are set exactly by chmod below. A new file without
  // forced bits takes `mode` at creation, where the umask applies.
  const bool set_mode = exists_ || forced_mode_ >= 0;
  // The process number in the name is what is_leftover later uses to see whether the writer still
  // runs.
  const std::string prefix = join(dir, temp_prefix(base)) + std::to_string(::getpid()) + "-";
  for (int tries = 0; tries < 100; ++tries) {
    std::string t = prefix + random_tag();
    // O_EXCL with O_CREAT never follows a link: a name planted there makes it fail.
    e = files().open(t, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     set_mode ? 0600 : mode & 07777, fd_);
    if (e == EEXIST) continue;
    if (e) return e;
    // Recorded at once, so that the destructor removes the file if a later step fails.
    temp_ = t;
    slot_ = keep_for_signals(temp_);
    break;
  }
  // Still empty after the loop means that a hundred tags in a row were taken.
  if (temp_.empty()) return EEXIST;
  if (exists_) {
    struct stat now;
    if ((e = files().fstat(fd_, now))) return e;
    // chown is called just when the owner or group differs, since an ordinary user may not be
    // allowed it.
    if ((now.st_uid != old_.st_uid || now.st_gid != old_.st_gid) &&
        (e = files().chown(fd_, old_.st_uid, old_.st_gid)))
      return e;  // a file that would change hands is not replaced
  }
  // Comes after chown, which can clear the set-user-ID and set-group-ID bits.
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
  // Syncing must come before the rename: otherwise a power loss could leave the target's name on a
  // file whose data had not arrived.
  int e = files().fsync(fd_);
  if (int c = files().close(fd_); !e) e = c;
  // Cleared whether or not close succeeded, so the destructor does not close a number that may by
  // then belong to another file.
  fd_ = -1;
  if (!e) e = files().rename(temp_, target_);
  if (e) return e;  // the destructor removes the temporary file
  // The temporary name no longer exists, so neither the destructor nor a signal should try to
  // remove it.
  temp_.clear();
  forget_for_signals(slot_);
  int dfd;
  // Makes the rename outlive a power loss. Its errors are not returned, because the target already
  // has its new content.
  if (files().open(split(target_).first, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, dfd) == 0) {
    files().fsync(dfd);
    files().close(dfd);
  }
  return 0;
}

int write_file_atomic(const std::string& name, const std::string& data) {
  ReplacementFile f(name);
  if (int e = f.open()) return e;
  if (int e = f.write(data.data(), data.size())) return e;
  return f.commit();
}

// Makes the same tests as ReplacementFile::open without creating anything; a file that does not
// exist yet passes. Things may change afterwards, so open tests again.
int check_rewrite(const std::string& name) {
  std::string target;
  if (int e = follow_links(resolve_name(name), target)) return e;
  struct stat st;
  int e = files().stat(target, st, false);
  if (e == ENOENT) return 0;
  return e ? e : refusal(target, st);
}

// --- appending ---

AppendFile::~AppendFile() { close(); }

int AppendFile::open(const std::string& name, mode_t mode) {
  // Lets one object be opened again without leaking the earlier descriptor.
  close();
  const std::string path = resolve_name(name);
  struct stat st;
  // Links are followed and the file is not replaced, so appending through a link leaves the link
  // in place.
  int e = files().stat(path, st, true);
  if (e && e != ENOENT) return e;
  if (!e) {
    if (!S_ISREG(st.st_mode)) return kNotRegular;
    if ((st.st_mode & 0222) == 0) return EACCES;
    if ((e = files().may_write(path))) return e;
  }
  if ((e = files().open(path, O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        mode, fd_)))
    return e;
  if (!(e = files().fstat(fd_, st)) && !S_ISREG(st.st_mode)) e = kNotRegular;
  if (e) close();
  return e;
}

int AppendFile::append(const std::string& data) {
  if (fd_ < 0) return EBADF;
  struct stat st;
  // Remembers where the old content ends. If 30 of 50 bytes reach a file of 100, it is cut from
  // 130 back to 100.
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
  // Closes even after a failed append, and reports the close error if nothing failed before.
  if (int c = f.close(); !e) e = c;
  return e;
}

// --- streams ---

bool is_stream_target(const std::string& name) {
  if (name == "-") return true;
  // /dev/stdout and /dev/fd/N lead to the program's own descriptors through /proc: whatever
  // they reach is written where it is, never replaced.
  std::string p = name;
  for (int hops = 0; hops < 40; ++hops) {
    // Tested before the link is read, because links under /proc may hold text such as "pipe:[123]"
    // that is not a path.
    if (p.rfind("/proc/", 0) == 0 || p.rfind("/dev/fd/", 0) == 0) return true;
    struct stat st;
    if (files().stat(p, st, false) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string to;
    if (files().read_link(p, to) != 0) break;
    p = to.empty() || to[0] == '/' ? to : join(split(p).first, to);
  }
  struct stat st;
  // Pipes, sockets and devices count as streams. A missing name does not, which leaves it to be
  // made as an ordinary file.
  return files().stat(name, st, true) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

int open_stream(const std::string& name, int& fd) {
  // O_NONBLOCK makes a FIFO without a reader fail with ENXIO instead of waiting for one. Without
  // O_CREAT, a missing name is an error.
  if (int e = files().open(name, O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd))
    return e;
  int flags = ::fcntl(fd, F_GETFL);
  // Back to blocking, so that a slow reader makes write_all wait instead of fail with EAGAIN.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return 0;
}

int write_stream(const std::string& name, const std::string& data) {
  // Standard output belongs to the program and is left open.
  if (name == "-") return write_all(STDOUT_FILENO, data.data(), data.size());
  int fd;
  if (int e = open_stream(name, fd)) return e;
  int e = write_all(fd, data.data(), data.size());
  if (int c = files().close(fd); !e) e = c;
  return e;
}

std::string installed_data_file(const std::string& name) {
  std::vector<std::string> dirs;
  std::string exe;
  if (files().read_link("/proc/self/exe", exe) == 0)
    dirs.push_back((std::filesystem::path(exe).parent_path() / ".." / "share" / "quorvan").string());
  dirs.push_back(QVN_DATA_DIR);
  for (const auto& d : dirs) {
    std::string path = resolve_name(d + "/" + name);
    struct stat st;
    // A folder or device of that name is passed over, and the next place is tried.
    if (files().stat(path, st, true) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return "";
}

int open_private_temp(const std::string& name, int& fd) {
  fd = -1;
  auto [dir, base] = split(resolve_name(name));
  // A file with no name at all where the file system can make one.
  int e = files().open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600, fd);
  // These three errors mean that nameless files are not supported here. Success and other errors
  // return at once.
  if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL) return e;
  // Else a hidden name of the rewrite kind, taken with O_EXCL and removed at once; one left by
  // a crash in between goes at the next search.
  remove_leftovers(dir, base);
  const std::string prefix = join(dir, temp_prefix(base)) + std::to_string(::getpid()) + "-";
  for (int tries = 0; tries < 100; ++tries) {
    const std::string t = prefix + random_tag();
    e = files().open(t, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600, fd);
    if (e == EEXIST) continue;
    if (e) return e;
    int slot = keep_for_signals(t);
    // The file lives on without a name until fd is closed, so a crash after this leaves nothing to
    // clear.
    e = files().unlink(t);
    forget_for_signals(slot);
    if (e) {
      files().close(fd);
      fd = -1;
    }
    return e;
  }
  return EEXIST;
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
    // What open_stream gets for a FIFO that nobody has open for reading.
    case ENXIO: return "nessuno legge dall'altra parte";
    case ELOOP: return "troppi link simbolici";
    default: return "errore " + std::to_string(err);
  }
}

}  // namespace platform
