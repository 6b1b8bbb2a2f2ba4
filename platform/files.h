// Files as the suite sees them: names were case-blind on the original system, so a name that
// does not exist as spelled is looked up among names that differ only in case. Patterns such
// as "*.db" and "*.*" match the old way ("*.*" matches every name; case is ignored).
// Functions return 0 or an errno value.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The existing spelling of `name` (a path whose last part may differ in case), or `name`.
std::string resolve_name(const std::string& name);
bool file_exists(const std::string& name);  // after resolve_name
// Old-style wildcard match: '*' any run, '?' one character; "*.*" matches everything.
bool dos_match(const std::string& pattern, const std::string& name);

struct DirEntry {
  std::string name;
  bool is_dir;
};
// Entries of `dir` matching `pattern`, sorted by name; hidden dot-files, "." and ".." left out.
int list_dir(const std::string& dir, const std::string& pattern, std::vector<DirEntry>& out);

int read_file(const std::string& name, std::string& out);
// Writes `data` to a temporary file beside `name`, syncs it and renames it over `name`:
// `name` holds either the old or the new content at every moment.
int write_file_atomic(const std::string& name, const std::string& data);
// A new content for `target` (a resolved name) written beside it and put in its place whole:
// open(), write through fd() or write(), then commit() syncs it, renames it over `target` and
// syncs the folder. Without commit() the temporary file is removed; `target` is never half
// written.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::string target);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  int open(mode_t mode);  // 0 or an errno value
  int fd() const { return fd_; }
  int write(const char* p, size_t n);
  int commit();

 private:
  std::string target_, temp_;
  int fd_ = -1;
};
// The permission bits a replacement of `target` keeps: the file's own, or 0644 for a new one.
mode_t replacement_mode(const std::string& target);
// Writes all of [p, p + n) to fd, going on after interrupted writes; 0 or an errno value.
int write_all(int fd, const char* p, size_t n);

// Appends and syncs; the file is created when missing. On failure no part of `data` stays.
int append_file(const std::string& name, const std::string& data);

// The reason of a failed file operation in a few Italian words, for the suite's messages.
std::string errno_text(int err);

// Where an installed copy of a shipped data file ("qvn.hlp", "qvn.CFG", ...) is: beside the
// programs in ../share/quorvan (any install prefix), else in the configured data folder.
// Returns the path of the first that exists, "" when there is none.
std::string installed_data_file(const std::string& name);

}  // namespace platform
