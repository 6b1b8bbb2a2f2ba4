// Case-blind lookups, old-style patterns and folder listings, all through files().
#include "platform/files/names.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/files/file_system.h"

namespace platform {
namespace {

// A literal or '?' uses up one character of each string; a '*' first stands for nothing and grows
// only when a later character fails.
bool glob_match(const char* p, const char* s) {
  // Iterative '*' matching with one backtrack point: linear enough for file names.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*s) {
    if (*p == '?' || (*p && std::tolower(static_cast<unsigned char>(*p)) ==
                                std::tolower(static_cast<unsigned char>(*s)))) {
      ++p;
      ++s;
    } else if (*p == '*') {
      star = p++;
      resume = s;
    } else if (star) {
      // The last '*' takes one more character and the rest of the pattern is tried again: "*ab" on
      // "aab" fails at the second 'a', restarts there and matches.
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

}  // namespace

std::string resolve_name(const std::string& name) {
  struct stat st;
  // An exact spelling wins over its case variants, and the folder is listed only after a miss.
  if (name.empty() || files().stat(name, st, true) == 0) return name;
  auto [dir, base] = split_path(name);
  std::vector<std::string> entries;
  if (files().list(dir, entries) != 0) return name;
  // Only the last part is compared without case; if several entries fit, the first one listed is
  // taken.
  for (const auto& e : entries)
    if (strcasecmp(e.c_str(), base.c_str()) == 0)
      return name.find('/') == std::string::npos ? e : dir + "/" + e;
  // With no match the name comes back as given, so ReplacementFile can create it under that
  // spelling.
  return name;
}

bool file_exists(const std::string& name) {
  struct stat st;
  return files().stat(resolve_name(name), st, true) == 0;
}

bool dos_match(const std::string& pattern, const std::string& name) {
  // glob_match alone would demand a dot, so "*.*" would miss "README".
  if (pattern == "*.*" || pattern == "*") return true;
  // "X.*" also matches "X" without an extension, as the old system did.
  if (pattern.size() > 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos &&
      glob_match(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str()))
    return true;
  return glob_match(pattern.c_str(), name.c_str());
}

int list_dir(const std::string& dir, const std::string& pattern, std::vector<DirEntry>& out) {
  out.clear();
  std::vector<std::string> entries;
  if (int e = files().list(dir.empty() ? "." : dir, entries)) return e;
  for (const auto& n : entries) {
    if (n.empty() || n[0] == '.') continue;
    if (!dos_match(pattern, n)) continue;
    struct stat st;
    // An entry whose stat fails, such as a dangling link, is still listed, as a non-folder.
    bool is_dir = files().stat(join_path(dir, n), st, true) == 0 && S_ISDIR(st.st_mode);
    out.push_back({n, is_dir});
  }
  // Byte order, so "Z" sorts before "a".
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return 0;
}

std::string installed_data_file(const std::string& name) {
  std::vector<std::string> dirs;
  std::string exe;
  if (files().read_link("/proc/self/exe", exe) == 0)
    dirs.push_back((std::filesystem::path(exe).parent_path() / ".." / "share" / "quorvan").string());
  dirs.push_back(QVN_DATA_DIR);
  for (const auto& d : dirs) {
    std::string path = resolve_name(d + "/" + name);
    struct stat st;
    // A folder of that name is passed over and the next place tried.
    if (files().stat(path, st, true) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return "";
}

}  // namespace platform
