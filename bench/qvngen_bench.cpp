// ORDINA's sort and RICERCA's search on a large database against `LC_ALL=C sort` and
// `grep -F` run side by side on the same file: wall time as a ratio to the baseline (goals:
// sort at most 1.5 x, search at most 1 x) and each one's peak memory against the file size.
// Every run is a child process, so its peak resident memory is its own (wait4). The sort's
// time includes syncing the sorted copy to disk before it replaces the database, which the
// baseline does not do. RICERCA is timed as the operator waits for it: the search into its
// private temporary file and the viewer's first page of the result; grep writes its lines to a
// file. Outputs are compared byte for byte. The texts: a rare one and one found on most lines.
//
// Each figure is the median of the runs (peak memory: the highest seen).
//
//   bench_qvngen_bench [RECORDS (default 1000000)] [RUNS (default 5)]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/terminal/keyboard.h"
#include "platform/platform.h"
#include "qvngen/lines.h"
#include "screenlib/library.h"
#include "screenlib/viewer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
  double seconds;
  long peak_kb;
};

// Runs `body` in a child; its exit status must be 0.
Run in_child(const std::function<int()>& body) {
  auto t0 = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  struct rusage ru {};
  ::wait4(pid, &status, 0, &ru);
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a run failed (status %d)\n", status);
    std::exit(1);
  }
  return {s, ru.ru_maxrss};
}

// A program with its standard input and output redirected, as a shell would run it.
int exec_redirected(const std::vector<std::string>& argv, const std::string& in,
                    const std::string& out) {
  int ifd = ::open(in.c_str(), O_RDONLY);
  int ofd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (ifd < 0 || ofd < 0) return 126;
  ::dup2(ifd, 0);
  ::dup2(ofd, 1);
  ::setenv("LC_ALL", "C", 1);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  return 127;
}

// RICERCA's work for `text` on `db`: the private result file beside `result`, the search, and
// the viewer's first page left with Esc; with `keep`, the result is copied there afterwards.
int ricerca(const std::string& db, const std::string& text, const std::string& result,
            const std::string& keep) {
  platform::init_test();
  auto kb = std::make_unique<platform::ScriptedKeyboard>();
  kb->keys({platform::key::Esc});
  platform::set_keyboard(std::move(kb));
  Reset_Library();
  int fd = -1;
  if (platform::open_private_temp(result, fd) != 0) return 1;
  if (lines::find_text(db, text, fd) != 0) return 1;
  Help_Open_File(fd, text.c_str());
  if (!keep.empty()) {
    FILE* out = std::fopen(keep.c_str(), "wb");
    std::vector<char> buf(1 << 16);
    size_t got = 0;
    for (off_t at = 0; platform::files().pread(fd, buf.data(), buf.size(), at, got) == 0 && got > 0;
         at += static_cast<off_t>(got))
      std::fwrite(buf.data(), 1, got, out);
    std::fclose(out);
  }
  return 0;
}

void copy(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

bool same_file(const std::string& a, const std::string& b) {
  FILE* fa = std::fopen(a.c_str(), "rb");
  FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa && fb;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (same) {
    size_t na = std::fread(ba.data(), 1, ba.size(), fa);
    size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
    same = na == nb && std::equal(ba.begin(), ba.begin() + static_cast<long>(na), bb.begin());
    if (na == 0) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

// The entry form's records in random order, behind the header.
void make_database(const std::string& name, long records) {
  std::mt19937 rng(20320000);
  const char* words[] = {"PONTE", "AEREO", "MARINA", "POLIZIA", "TAXI", "METEO", "BEACON", "CB"};
  FILE* f = std::fopen(name.c_str(), "wb");
  std::fputs("0\r\n", f);
  for (long i = 0; i < records; ++i) {
    char comment[60];
    std::snprintf(comment, sizeof comment, "%s %u", words[rng() % 8], unsigned(rng() % 100000));
    std::fprintf(f, "%c%04u.%03u.%u%c  %-59s\r\n", "RT"[rng() % 2], unsigned(rng() % 2033),
                 unsigned(rng() % 1000), unsigned(rng() % 10), "ACNWLU"[rng() % 6], comment);
  }
  std::fclose(f);
}

// The median time of `runs` runs, with the highest peak memory seen.
Run median(int runs, const std::function<Run()>& one) {
  std::vector<double> times;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    Run r = one();
    times.push_back(r.seconds);
    peak = std::max(peak, r.peak_kb);
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], peak};
}

void report(const char* what, const char* base_name, Run ours, Run base, double goal,
            double file_mb) {
  double ratio = ours.seconds / base.seconds;
  std::printf("%-22s %8.3f s   %-14s %8.3f s   ratio %5.2f (goal <= %.1f) %s\n", what,
              ours.seconds, base_name, base.seconds, ratio, goal, ratio <= goal ? "ok" : "OVER");
  std::printf("%-22s peak %7.1f MB = %4.2f x file   %-14s peak %7.1f MB = %4.2f x file\n", "",
              ours.peak_kb / 1024.0, ours.peak_kb / 1024.0 / file_mb, base_name,
              base.peak_kb / 1024.0, base.peak_kb / 1024.0 / file_mb);
}

}  // namespace

int main(int argc, char** argv) {
  long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  fs::path dir = fs::temp_directory_path() / ("qvngen-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string db = (dir / "orig.db").string(), work = (dir / "radio.db").string();
  const std::string base_out = (dir / "base.txt").string(), ours_out = (dir / "ours.txt").string();
  const std::string result = (dir / "d$$$.txt").string();
  make_database(db, records);
  double file_mb = static_cast<double>(fs::file_size(db)) / (1024.0 * 1024.0);
  std::printf("database: %ld records, %.1f MB, median of %d runs\n\n", records, file_mb, runs);

  Run sort_base = median(runs, [&] {
    return in_child([&] { return exec_redirected({"sort"}, db, base_out); });
  });
  Run sort_ours = median(runs, [&] {
    copy(db, work);
    return in_child([&] { return lines::sort_database(work); });
  });
  if (!same_file(work, base_out)) {
    std::fprintf(stderr, "ORDINA and sort disagree\n");
    return 1;
  }
  report("ORDINA (sort + sync)", "LC_ALL=C sort", sort_ours, sort_base, 1.5, file_mb);

  // "PONTE 4242" is on a few records, "0" on most of them, "." on all but the header.
  for (const char* text : {"PONTE 4242", "0", "."}) {
    Run find_base = median(runs, [&] {
      return in_child([&] { return exec_redirected({"grep", "-F", text}, db, base_out); });
    });
    Run find_ours = median(runs, [&] { return in_child([&] { return ricerca(db, text, result, ""); }); });
    in_child([&] { return ricerca(db, text, result, ours_out); });
    if (!same_file(ours_out, base_out)) {
      std::fprintf(stderr, "RICERCA and grep disagree on \"%s\"\n", text);
      return 1;
    }
    long hits = 0;
    if (FILE* f = std::fopen(base_out.c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) hits += c == '\n';
      std::fclose(f);
    }
    std::string what = std::string("RICERCA \"") + text + "\" (" + std::to_string(hits) + " lines)";
    report(what.c_str(), "grep -F", find_ours, find_base, 1.0, file_mb);
  }
  fs::remove_all(dir);
  return 0;
}
