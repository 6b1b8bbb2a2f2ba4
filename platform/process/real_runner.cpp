// Starting other programs for real. Suite programs come from the folder of the running
// executable and get their argument vector as it is: no shell ever sees a name or a text the
// operator typed. The terminal is handed over for the child's whole run and repainted after.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/terminal/display.h"
#include "platform/real_backends.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal.h"

namespace platform {
namespace {

// Long enough to read the one-line message before the caller redraws over it.
constexpr int kMessagePauseMs = 2000;

std::string exe_dir() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
}

// A suite program is a plain name: anything with a path in it is not one of ours.
bool plain_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// The one-line message that replaces the interpreter's own, left at the cursor.
void tell(const std::string& text) {
  Screen& s = screen();
  if (s.cursor_x() != 1) s.put_plain('\n');
  s.write_plain(text);
  s.put_plain('\n');
  pause_ms(kMessagePauseMs);
}

std::string not_started_text(const std::string& name, int err) {
  std::string what;
  switch (err) {
    case ENOENT:
    case ENOTDIR: what = "non trovato"; break;
    case EACCES:
    case EPERM: what = "non eseguibile (permessi)"; break;
    case ENOEXEC: what = "non e` un programma"; break;
    default: what = "non avviato (errore " + std::to_string(err) + ")"; break;
  }
  return "Programma < " + name + " > " + what + ".";
}

// What the child resets before exec: the parent's handlers and its signal mask stay behind.
void child_signals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU,
                  SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
    std::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Exit status as a shell reports it: the code, or 128 + the signal that ended the child.
int status_of(int wstatus) {
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return -1;
}

// Runs `path` with `argv` in the foreground with the terminal handed over. Returns the exit
// status, or -1 with `err` set when the program could not be started.
int run_child(const std::string& path, const std::vector<std::string>& argv, int& err) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The child writes exec's errno here; a pipe closed by a successful exec reads empty.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    err = errno;
    return -1;
  }
  std::fflush(nullptr);
  display().suspend();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    child_signals();
    ::execv(path.c_str(), args.data());
    int e = errno;
    ssize_t w = ::write(fds[1], &e, sizeof e);
    (void)w;
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    err = errno;
    ::close(fds[0]);
    display().resume();
    return -1;
  }
  terminal::set_child(pid);
  int child_err = 0;
  ssize_t r;
  do r = ::read(fds[0], &child_err, sizeof child_err);
  while (r < 0 && errno == EINTR);
  ::close(fds[0]);
  int wstatus = 0;
  pid_t w;
  do w = ::waitpid(pid, &wstatus, 0);
  while (w < 0 && errno == EINTR);
  terminal::set_child(0);
  display().resume();
  if (r == static_cast<ssize_t>(sizeof child_err)) {
    err = child_err;
    return -1;
  }
  return w == pid ? status_of(wstatus) : -1;
}

class RealRunner : public ProgramRunner {
 public:
  int run(const std::vector<std::string>& argv) override {
    if (argv.empty()) return -1;
    const std::string& name = argv[0];
    if (!plain_name(name)) {
      tell(not_started_text(name, ENOENT));
      return -1;
    }
    std::string path = exe_dir() + "/" + name;
    // Checked first so that a missing program costs no hand-over of the terminal.
    if (::access(path.c_str(), X_OK) != 0) {
      tell(not_started_text(name, errno));
      return -1;
    }
    int err = 0;
    int rc = run_child(path, argv, err);
    if (rc < 0 && err != 0) tell(not_started_text(name, err));
    return rc;
  }

  int run_shell(const std::string& line) override {
    int err = 0;
    int rc = run_child("/bin/sh", {"sh", "-c", line}, err);
    if (rc < 0 && err != 0) tell(not_started_text("/bin/sh", err));
    return rc;
  }
};

}  // namespace

std::unique_ptr<ProgramRunner> make_real_runner() { return std::make_unique<RealRunner>(); }

}  // namespace platform
