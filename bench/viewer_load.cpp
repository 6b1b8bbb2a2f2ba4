// Load time and peak memory of the file viewer against the file size. Each size runs in a
// child process (its peak resident size is the viewer's own, less that of an idle child) and
// pages through the file a little before Esc. Ratios are against the smallest file.
//
//   bench_viewer_load [LINES]   (default 1000000; the baseline is LINES / 100)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/platform.h"
#include "screenlib/library.h"
#include "screenlib/video.h"
#include "screenlib/viewer.h"

namespace {

struct Run {
  double ms = 0;
  long peak_kb = 0;
};

std::string make_file(const std::filesystem::path& dir, long lines) {
  std::string name = (dir / ("view" + std::to_string(lines) + ".txt")).string();
  std::ofstream out(name, std::ios::binary);
  std::string line;
  for (long i = 1; i <= lines; ++i) {
    line = std::to_string(i) + "  a line of a help text, some forty characters\r\n";
    out << line;
  }
  return name;
}

// Runs the viewer (or nothing, for the idle baseline) in a child; its time and peak RSS.
Run in_child(const std::string& file) {
  int fd[2];
  if (pipe(fd) != 0) std::exit(1);
  pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    double ms = 0;
    if (!file.empty()) {
      platform::init_test();
      auto kb = std::make_unique<platform::ScriptedKeyboard>();
      namespace k = platform::key;
      kb->keys({k::PgDn, k::PgDn, k::PgDn, k::PgUp, k::Esc});
      platform::set_keyboard(std::move(kb));
      Reset_Library();
      auto t0 = std::chrono::steady_clock::now();
      Help_File(file.c_str(), " bench ");
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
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

}  // namespace

int main(int argc, char** argv) {
  long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (lines < 100) lines = 100;
  auto dir = std::filesystem::temp_directory_path() / ("qvnbench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);

  const long idle = in_child("").peak_kb;
  std::printf("%10s %10s %10s %12s %10s %14s\n", "lines", "file MB", "ms", "ms/MB ratio",
              "peak MB", "peak/file size");
  double base_ms_per_mb = 0;
  for (long n : {lines / 100, lines / 10, lines}) {
    std::string name = make_file(dir, n);
    double mb = static_cast<double>(std::filesystem::file_size(name)) / (1024.0 * 1024.0);
    Run r = in_child(name);
    double peak_mb = static_cast<double>(r.peak_kb - idle) / 1024.0;
    double ms_per_mb = r.ms / mb;
    if (base_ms_per_mb == 0) base_ms_per_mb = ms_per_mb;
    std::printf("%10ld %10.2f %10.1f %12.2f %10.2f %14.2f\n", n, mb, r.ms,
                ms_per_mb / base_ms_per_mb, peak_mb, peak_mb / mb);
    std::filesystem::remove(name);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
