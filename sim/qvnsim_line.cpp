// The pty's link, the opening of the line and the stop signals' handler (a flag).
#include "sim/qvnsim_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace qvnsim {
namespace {

constexpr uint8_t kLineParams = 0xC7;  // 4800 bit/s, 8N2

// A signal handler may portably write little more than this type, so the handler only sets the
// flag and the rest is left to whoever asks.
volatile sig_atomic_t g_stop = 0;
void on_stop(int) { g_stop = 1; }

}  // namespace

bool PtyLink::make(const std::string& path, const std::string& slave, Failure& fail) {
  struct stat st;
  // lstat looks at the link itself, so a link whose target is gone can still be replaced.
  if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    fail = {path + " esiste e non e` un collegamento simbolico: non lo sostituisco"};
    return false;
  }
  // symlink refuses an existing name while rename replaces it in one step, hence the temporary
  // name, made distinct by the process id.
  std::string tmp = path + ".qvnsim-" + std::to_string(getpid());
  unlink(tmp.c_str());
  if (symlink(slave.c_str(), tmp.c_str()) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
    // Saved first, because unlink may overwrite errno.
    int e = errno;
    unlink(tmp.c_str());
    fail = {"collegamento " + path + ": " + file_reason(e, true)};
    return false;
  }
  // Set only on success: an empty path_ tells the destructor that there is no link to remove.
  path_ = path;
  slave_ = slave;
  return true;
}

PtyLink::~PtyLink() {
  if (path_.empty()) return;
  char buf[256];
  ssize_t n = readlink(path_.c_str(), buf, sizeof buf);
  // readlink adds no terminating zero, so the length it returns bounds the comparison.
  if (n >= 0 && std::string_view(buf, static_cast<size_t>(n)) == slave_) unlink(path_.c_str());
}

std::unique_ptr<platform::RawLine> open_line(const Options& o, PtyLink& link, std::string& slave,
                                             Failure& fail) {
  if (o.pty.empty()) return platform::RawLine::open_device(o.device, kLineParams, fail.message);
  auto line = platform::RawLine::open_pty(slave, fail.message);
  if (!line || !link.make(o.pty, slave, fail)) return nullptr;
  return line;
}

StopSignals::StopSignals() {
  g_stop = 0;
  sigset_t block;
  sigemptyset(&block);
  for (int s : kSignals) sigaddset(&block, s);
  // Blocked before the handlers go in, so a signal arriving in between waits for them.
  sigprocmask(SIG_BLOCK, &block, &old_mask_);
  waiting_ = old_mask_;
  for (int s : kSignals) sigdelset(&waiting_, s);
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &old_[i]);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, &old_pipe_);
}

StopSignals::~StopSignals() {
  // Handlers return before the mask: a stop still pending then meets the old disposition.
  // qvnsim_run declares the link after the signals, so it is already removed by that time.
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &old_[i], nullptr);
  sigaction(SIGPIPE, &old_pipe_, nullptr);
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

bool StopSignals::asked() const { return g_stop != 0; }

}  // namespace qvnsim
