// The command interpreter stand-in. Suite programs are started by argument vector (never
// through a shell) from the folder of the running executable, with the terminal handed over
// and repainted afterwards. sort, del, copy, rename, find, dir and type run in-process.
// File operations return 0 or an errno value.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs a suite program ("qvngen", "A") and waits; returns its exit status, or -1 when it
  // could not be started (a one-line message is then shown at the cursor).
  virtual int run(const std::vector<std::string>& argv) = 0;
  // Runs an operator's command line through /bin/sh -c (only the editor line of QVN.EDT).
  virtual int run_shell(const std::string& line) = 0;
};

// Test runner: records each command line (arguments joined by one blank) and hands it to
// `handler` when set (for running a program in-process).
class RecordingRunner : public ProgramRunner {
 public:
  int run(const std::vector<std::string>& argv) override;
  int run_shell(const std::string& line) override;
  std::vector<std::string> lines;
  std::function<int(const std::vector<std::string>&)> handler;
};

ProgramRunner& runner();
void set_runner(std::unique_ptr<ProgramRunner> r);

// "sort < in > out": the lines of `in` in ascending byte order of whole lines, written to
// `out` with CR LF (CR LF and LF are both accepted as line ends on input).
int sort_file(const std::string& in, const std::string& out);
// The same, in place and crash-safe: `name` always holds either the old or the sorted lines.
int sort_file_in_place(const std::string& name);
// "del": a missing file is not an error.
int delete_file(const std::string& name);
// "copy": byte copy; write errors are reported.
int copy_file(const std::string& from, const std::string& to);
// "rename": replaces `to` when it exists.
int rename_file(const std::string& from, const std::string& to);
// The FIND filter: the lines of `in` that contain `text` literally, written to `out` with CR LF.
int find_lines(const std::string& in, const std::string& text, const std::string& out);
// "dir <pattern> /w": a wide listing of the matching names of the current folder, as text
// lines (no line ends), five names to a line.
std::vector<std::string> dir_wide(const std::string& pattern);
// "type": the file's bytes to plain output.
int type_file(const std::string& name);

}  // namespace platform
