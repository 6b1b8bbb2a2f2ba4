// The temporary files: a fixed table of paths a signal handler can walk, the names
// ".BASE.tmp-PID-XXXXXX", and the leftovers of processes that no longer run.
#include "platform/files/temporary.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/names.h"

namespace platform {
namespace {

constexpr int kTempSlots = 16;
char g_temp_path[kTempSlots][PATH_MAX];
volatile sig_atomic_t g_temp_used[kTempSlots];

int keep_for_signals(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTempSlots; ++i) {
    if (g_temp_used[i]) continue;
    std::memcpy(g_temp_path[i], path.c_str(), path.size() + 1);
    g_temp_used[i] = 1;
    return i;
  }
  return -1;
}

void forget_for_signals(int& slot) {
  if (slot >= 0) g_temp_used[slot] = 0;
  slot = -1;
}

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
  bool old = !ours && name.size() == old_prefix.size() + 6 &&
             name.compare(0, old_prefix.size(), old_prefix) == 0;
  if (!ours && !old) return false;
  struct stat st;
  if (files().stat(join_path(dir, name), st, false) != 0 || !S_ISREG(st.st_mode)) return false;
  auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
  if (age > kStale) return true;
  if (old) return false;
  char* end = nullptr;
  long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
  if (pid <= 0 || !end || *end != '-') return false;
  if (pid == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void remove_leftovers(const std::string& dir, const std::string& base) {
  std::vector<std::string> entries;
  if (files().list(dir, entries) != 0) return;
  const std::string prefix = temp_prefix(base);
  for (const auto& n : entries)
    if (is_leftover(dir, n, prefix)) files().unlink(join_path(dir, n));
}

std::string random_tag() {
  static std::mt19937 rng(std::random_device{}());
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s(6, 'x');
  for (char& c : s) c = kChars[rng() % (sizeof kChars - 1)];
  return s;
}

}  // namespace

int make_temporary(const std::string& dir, const std::string& base, int flags, mode_t mode,
                   std::string& path, int& fd, int& slot) {
  remove_leftovers(dir, base);
  const std::string prefix = join_path(dir, temp_prefix(base)) + std::to_string(::getpid()) + "-";
  for (int tries = 0; tries < 100; ++tries) {
    const std::string t = prefix + random_tag();
    // O_EXCL with O_CREAT never follows a link: a name planted there makes it fail.
    int e = files().open(t, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode, fd);
    if (e == EEXIST) continue;
    if (e) return e;
    path = t;
    slot = keep_for_signals(t);
    return 0;
  }
  return EEXIST;
}

void forget_temporary(int& slot) { forget_for_signals(slot); }

void remove_temporary_files() {
  for (int i = 0; i < kTempSlots; ++i)
    if (g_temp_used[i]) ::unlink(g_temp_path[i]);
}

void remove_temporaries_on_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_end_signal;
  sigfillset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

int open_private_temp(const std::string& name, int& fd) {
  fd = -1;
  auto [dir, base] = split_path(resolve_name(name));
  // A file with no name at all where the file system can make one.
  int e = files().open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600, fd);
  if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL) return e;
  // Else a hidden name of the rewrite kind, removed at once; one left by a crash in between
  // goes at the next search.
  std::string path;
  int slot = -1;
  if ((e = make_temporary(dir, base, O_RDWR, 0600, path, fd, slot))) return e;
  e = files().unlink(path);
  forget_for_signals(slot);
  if (e) {
    files().close(fd);
    fd = -1;
  }
  return e;
}

}  // namespace platform
