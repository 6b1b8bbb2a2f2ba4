// Signals of the real backends. INT, TERM and HUP put the terminal back and end the program
// with the status a shell expects of that signal. While a child program runs, INT is its
// business (the menu comes back when it ends); TERM and HUP end the child first and then this
// program. A size change only leaves a note: the display catches up outside the handler.
// Crashes and exceptions that escape main restore the terminal before the usual report.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <exception>

#include "platform/files/files.h"
#include "platform/real_backends.h"
#include "platform/terminal/terminal.h"

namespace platform {

namespace terminal {
namespace {
volatile sig_atomic_t g_child = 0;
}
void set_child(pid_t pid) { g_child = pid; }
pid_t child() { return g_child; }
}  // namespace terminal

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

struct sigaction g_crash_old[NSIG];
std::terminate_handler g_old_terminate = nullptr;

void put_back_terminal() {
  terminal::silence_speaker();
  terminal::restore_from_signal();
}

// Ends the process by the signal itself, so the parent sees the conventional status.
[[noreturn]] void die_by(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
  raise(sig);
  _exit(128 + sig);
}

// Waits for the child to end (it restores the terminal itself); one that outlives the grace
// time is killed. Only signal-safe calls.
void end_child(pid_t c, int sig) {
  constexpr int kGraceMs = 3000;
  kill(c, sig);
  for (int waited = 0;; waited += 10) {
    int status;
    pid_t w = waitpid(c, &status, WNOHANG);
    if (w == c || (w < 0 && errno != EINTR)) return;
    if (waited == kGraceMs) kill(c, SIGKILL);
    timespec ten_ms{0, 10 * 1000 * 1000};
    nanosleep(&ten_ms, nullptr);
  }
}

void on_end(int sig, siginfo_t* info, void*) {
  pid_t c = terminal::child();
  if (c > 0) {
    if (sig == SIGINT) {
      // A Ctrl+C typed at the terminal reaches the child by itself (same foreground group);
      // one sent to this process alone is passed on.
      if (info == nullptr || info->si_code <= 0) kill(c, sig);
      return;
    }
    int saved = errno;
    end_child(c, sig);
    errno = saved;
    terminal::set_child(0);
  }
  remove_temporary_files();
  put_back_terminal();
  die_by(sig);
}

void on_resize(int) { terminal::note_resize(); }

void on_crash(int sig, siginfo_t* info, void*) {
  put_back_terminal();
  // The handler that was there before (the default, or a sanitizer's) has the last word:
  // a fault happens again on return, a sent signal is raised again.
  sigaction(sig, &g_crash_old[sig], nullptr);
  if (sig == SIGABRT || info == nullptr || info->si_code <= 0) {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(sig);
  }
}

void on_terminate() {
  put_back_terminal();
  if (g_old_terminate) g_old_terminate();
  _exit(134);
}

}  // namespace

void install_signal_handlers() {
  static bool installed = false;  // a second call would chain the crash handler to itself
  if (installed) return;
  installed = true;
  struct sigaction sa {};
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  sa.sa_sigaction = on_end;
  for (int sig : kEndSignals) sigaction(sig, &sa, nullptr);

  struct sigaction winch {};
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  winch.sa_handler = on_resize;
  sigaction(SIGWINCH, &winch, nullptr);

  struct sigaction crash {};
  sigfillset(&crash.sa_mask);
  crash.sa_flags = SA_SIGINFO;
  crash.sa_sigaction = on_crash;
  for (int sig : kCrashSignals) sigaction(sig, &crash, &g_crash_old[sig]);

  g_old_terminate = std::set_terminate(on_terminate);
}

}  // namespace platform
