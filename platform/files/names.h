// Names as the suite sees them: names were case-blind on the original system, so a name that
// does not exist as spelled is looked up among names that differ only in case. Patterns such
// as "*.db" and "*.*" match the old way ("*.*" matches every name; case is ignored).
#pragma once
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

// Where an installed copy of a shipped data file ("qvn.hlp", "qvn.CFG", ...) is: beside the
// programs in ../share/quorvan (any install prefix), else in the configured data folder.
// Returns the path of the first that exists, "" when there is none.
std::string installed_data_file(const std::string& name);

}  // namespace platform
