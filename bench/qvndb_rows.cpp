// qvndb import and export of a long list against the same of a 1,000-row list, side by side:
// the peak resident memory of the real program (a child; wait4) as a ratio to that of the short
// list (goal: under 2, memory flat whatever the size), and the time beside a plain Python csv
// copy of the same list. Each figure is the median of the runs. The long list comes back from
// export and import byte for byte the same database, which is checked.
//
//   bench_qvndb_rows [ROWS (default 1000000)] [RUNS (default 5)]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  double peak_mb = 0;
};

// One run of `argv` with its standard output to /dev/null; exit status 0 or 1 (rows skipped).
Run run(const std::vector<std::string>& argv) {
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  Run r{std::chrono::duration<double>(Clock::now() - t0).count(), ru.ru_maxrss / 1024.0};
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return r;
}

// The median time and the median peak of `runs` runs.
Run median(int runs, const std::vector<std::string>& argv) {
  std::vector<double> s, m;
  for (int i = 0; i < runs; ++i) {
    Run r = run(argv);
    s.push_back(r.seconds);
    m.push_back(r.peak_mb);
  }
  std::sort(s.begin(), s.end());
  std::sort(m.begin(), m.end());
  return {s[s.size() / 2], m[m.size() / 2]};
}

// A CHIRP list of `rows` channels with names, comments and modes, as CHIRP writes it.
void make_list(const fs::path& name, long rows) {
  const char* names[] = {"PONTE", "Torre \"Nord\"", "Aereo, TWR", "METEO", "Città", "BEACON"};
  const char* modes[] = {"FM", "NFM", "AM", "WFM", "USB", "LSB", "CW"};
  FILE* f = std::fopen(name.c_str(), "wb");
  std::fputs("Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
             "Mode,TStep,Skip,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n", f);
  for (long i = 0; i < rows; ++i) {
    const long count = 1000 + (i * 7919) % 20310000;  // 100 kHz .. 2032 MHz by 100 Hz
    std::string n = names[i % 6];
    if (n.find_first_of(",\"") != std::string::npos) {
      std::string q = "\"";
      for (char c : n) q += c == '"' ? std::string("\"\"") : std::string(1, c);
      n = q + "\"";
    }
    std::fprintf(f, "%ld,%s %ld,%ld.%04ld00,,0.000000,,88.5,88.5,023,NN,%s,5.00,,ch %ld,,,,\r\n", i,
                 n.c_str(), i % 1000, count / 10000, count % 10000, modes[i % 7], i);
  }
  std::fclose(f);
}

std::string program(const char* name) {
  if (const char* b = std::getenv("QVN_BIN"); b && *b) return std::string(b) + "/" + name;
  return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::max(2000L, std::atol(argv[1])) : 1000000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const fs::path dir = fs::temp_directory_path() / ("qvndb-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string qvndb = program("qvndb");
  const char* copy = "import csv, sys\n"
                     "with open(sys.argv[1], newline='') as i, open(sys.argv[2], 'w', newline='') as o:\n"
                     "    w = csv.writer(o)\n"
                     "    for r in csv.reader(i): w.writerow(r)\n";
  const bool python = std::system("python3 -c '' 2>/dev/null") == 0;

  std::printf("qvndb on a CHIRP list: median of %d runs; peak against the 1000-row list (goal < 2)\n", runs);
  std::printf("%-7s %9s %8s %9s %10s %9s %10s %10s\n", "command", "rows", "list MB", "seconds", "peak MB",
              "peak/1000", "python s", "python MB");
  bool ok = true;
  Run short_import, short_export;
  for (long n : {1000L, rows}) {
    const fs::path list = dir / "list.csv", db = dir / "radio.db", back = dir / "back.csv";
    const fs::path again = dir / "again.db", pycopy = dir / "copy.csv";
    make_list(list, n);
    const double mb = static_cast<double>(fs::file_size(list)) / (1024.0 * 1024.0);
    const Run imp = median(runs, {qvndb, "import", list.string(), db.string(), "--force"});
    const Run exp = median(runs, {qvndb, "export", db.string(), back.string(), "--force"});
    const Run py = python ? median(runs, {"python3", "-c", copy, list.string(), pycopy.string()}) : Run{};
    run({qvndb, "import", back.string(), again.string(), "--force"});
    if (contents(db) != contents(again)) {
      std::printf("export and import again do not give the same database (%ld rows)\n", n);
      ok = false;
    }
    if (n == 1000) short_import = imp, short_export = exp;
    for (const auto& [what, r, base] : {std::tuple{"import", imp, short_import}, std::tuple{"export", exp, short_export}}) {
      const double ratio = r.peak_mb / base.peak_mb;
      std::printf("%-7s %9ld %8.1f %9.3f %10.1f %9.2f %10.3f %10.1f\n", what, n, mb, r.seconds, r.peak_mb, ratio,
                  py.seconds, py.peak_mb);
      ok = ok && ratio < 2;
    }
  }
  std::printf("goal: the peak memory of %ld rows under 2 x that of 1000 rows, the same database back: %s\n", rows,
              ok ? "met" : "NOT met");
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
