// The file viewer on large files against `wc -l` on the same file, side by side: the time to
// the first page (Help_File opened and left with Esc) and to the last page (End, then Esc),
// each as a ratio to the time `wc -l` takes to read the file once, and the viewer's peak
// resident memory against the file's size. Every run is a child process, so its peak is its
// own (less that of an idle child); the file is in the page cache for both. Each time is the
// median of five runs.
//
//   bench_viewer_load [LINES]   (default 10000000; also LINES / 10)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "platform/platform.h"
#include "screenlib/library.h"
#include "screenlib/video.h"
#include "screenlib/viewer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
  double ms = 0;
  long peak_kb = 0;
};

std::string make_file(const fs::path& dir, long lines) {
  std::string name = (dir / ("view" + std::to_string(lines) + ".txt")).string();
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) std::exit(1);
  for (long i = 1; i <= lines; ++i)
    std::fprintf(f, "%ld  a line of a help text, some forty characters\r\n", i);
  std::fclose(f);
  return name;
}

// Runs the viewer with `keys` (none: an idle child, for the baseline memory) in a child.
Run viewer_child(const std::string& file, std::initializer_list<uint16_t> keys) {
  int fd[2];
  if (pipe(fd) != 0) std::exit(1);
  pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    double ms = 0;
    if (keys.size() > 0) {
      platform::init_test();
      auto kb = std::make_unique<platform::ScriptedKeyboard>();
      for (uint16_t k : keys) kb->keys({k});
      platform::set_keyboard(std::move(kb));
      Reset_Library();
      auto t0 = Clock::now();
      Help_File(file.c_str(), " bench ");
      ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    if (write(fd[1], &ms, sizeof ms) != sizeof ms) _exit(1);
    _exit(0);
  }
  close(fd[1]);
  Run r;
  if (read(fd[0], &r.ms, sizeof r.ms) != sizeof r.ms) std::exit(1);
  close(fd[0]);
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  r.peak_kb = ru.ru_maxrss;
  return r;
}

// `wc -l FILE` with its output thrown away.
double wc_ms(const std::string& file) {
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execlp("wc", "wc", "-l", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The median of five runs, with the highest peak.
template <class F>
Run median(F one) {
  std::vector<double> ms;
  long peak = 0;
  for (int i = 0; i < 5; ++i) {
    Run r = one();
    ms.push_back(r.ms);
    peak = std::max(peak, r.peak_kb);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[2], peak};
}

}  // namespace

int main(int argc, char** argv) {
  long lines = argc > 1 ? std::atol(argv[1]) : 10000000;
  if (lines < 1000) lines = 1000;
  auto dir = fs::temp_directory_path() / ("qvnbench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  namespace k = platform::key;

  const long idle = viewer_child("", {}).peak_kb;
  std::printf("%10s %8s %9s %10s %8s %10s %8s %10s %10s\n", "lines", "file MB", "wc -l ms",
              "first ms", "/ wc -l", "last ms", "/ wc -l", "peak MB", "peak/file");
  for (long n : {lines / 10, lines}) {
    std::string name = make_file(dir, n);
    double mb = static_cast<double>(fs::file_size(name)) / (1024.0 * 1024.0);
    Run wc = median([&] { return Run{wc_ms(name), 0}; });
    Run first = median([&] { return viewer_child(name, {k::Esc}); });
    Run last = median([&] { return viewer_child(name, {k::End, k::PgUp, k::Esc}); });
    double peak_mb = static_cast<double>(std::max(first.peak_kb, last.peak_kb) - idle) / 1024.0;
    std::printf("%10ld %8.1f %9.1f %10.2f %8.3f %10.1f %8.2f %10.2f %10.4f\n", n, mb, wc.ms,
                first.ms, first.ms / wc.ms, last.ms, last.ms / wc.ms, peak_mb, peak_mb / mb);
    fs::remove(name);
  }
  fs::remove_all(dir);
  return 0;
}
