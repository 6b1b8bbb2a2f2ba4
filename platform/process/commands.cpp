// The in-process commands of the interpreter stand-in and the recording test runner.
#include "platform/process/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/files/files.h"
#include "platform/terminal/screen.h"

namespace platform {
namespace {

std::unique_ptr<ProgramRunner> g_runner;

std::string join(const std::vector<std::string>& argv) {
  std::string s;
  for (const auto& a : argv) {
    if (!s.empty()) s += ' ';
    s += a;
  }
  return s;
}

// Splits on LF, dropping one CR before it; a last line without an end counts too.
std::vector<std::string> split_lines(const std::string& data) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < data.size()) {
    size_t e = data.find('\n', start);
    size_t end = e == std::string::npos ? data.size() : e;
    size_t len = end - start;
    if (len > 0 && data[start + len - 1] == '\r') --len;
    lines.emplace_back(data, start, len);
    if (e == std::string::npos) break;
    start = e + 1;
  }
  return lines;
}

std::string sorted_text(const std::string& data) {
  std::vector<std::string> lines = split_lines(data);
  std::sort(lines.begin(), lines.end());  // std::string compares as unsigned bytes
  std::string out;
  out.reserve(data.size() + lines.size());
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

}  // namespace

int RecordingRunner::run(const std::vector<std::string>& argv) {
  lines.push_back(join(argv));
  return handler ? handler(argv) : 0;
}

int RecordingRunner::run_shell(const std::string& line) {
  lines.push_back(line);
  return handler ? handler({"/bin/sh", "-c", line}) : 0;
}

ProgramRunner& runner() {
  if (!g_runner) g_runner = std::make_unique<RecordingRunner>();
  return *g_runner;
}

void set_runner(std::unique_ptr<ProgramRunner> r) { g_runner = std::move(r); }

int sort_file(const std::string& in, const std::string& out) {
  std::string data;
  if (int e = read_file(in, data)) return e;
  return write_file_atomic(out, sorted_text(data));
}

int sort_file_in_place(const std::string& name) { return sort_file(name, name); }

int delete_file(const std::string& name) {
  int e = files().unlink(resolve_name(name));
  return e == ENOENT ? 0 : e;
}

int copy_file(const std::string& from, const std::string& to) {
  std::string data;
  if (int e = read_file(from, data)) return e;
  return write_file_atomic(to, data);
}

int rename_file(const std::string& from, const std::string& to) {
  return files().rename(resolve_name(from), resolve_name(to));
}

int find_lines(const std::string& in, const std::string& text, const std::string& out) {
  std::string data;
  if (int e = read_file(in, data)) return e;
  std::string result;
  for (const auto& l : split_lines(data)) {
    if (l.find(text) != std::string::npos) {
      result += l;
      result += "\r\n";
    }
  }
  return write_file_atomic(out, result);
}

std::vector<std::string> dir_wide(const std::string& pattern) {
  std::vector<DirEntry> entries;
  list_dir(".", pattern, entries);
  std::vector<std::string> lines;
  std::string line;
  int n = 0;
  for (const auto& e : entries) {
    std::string cell = e.is_dir ? "[" + e.name + "]" : e.name;
    // A name is shown, never obeyed: CR, BS, BEL or ESC in it would act on the terminal.
    for (char& c : cell)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    // A line stays within 79 columns (a line end after column 80 would add a blank row);
    // the padding after the last name is trimmed, so only the name itself must fit.
    if (line.size() + cell.size() > 79 && !line.empty()) {
      lines.push_back(line);
      line.clear();
      n = 0;
    }
    if (cell.size() < 15) cell.resize(16, ' ');
    else cell += ' ';
    line += cell;
    if (++n == 5) {
      lines.push_back(line);
      line.clear();
      n = 0;
    }
  }
  if (!line.empty()) lines.push_back(line);
  for (auto& l : lines)
    while (!l.empty() && l.back() == ' ') l.pop_back();
  return lines;
}

int type_file(const std::string& name) {
  std::string data;
  if (int e = read_file(name, data)) return e;
  screen().write_plain(data);
  return 0;
}

}  // namespace platform
