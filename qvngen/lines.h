// The sort and the text search of the database commands, done in-process on whole lines.
// A line ends at CR LF, LF or a lone CR; a Ctrl-Z as the file's last byte is its end mark,
// not a line. Lines are written back with CR LF and are never cut, whatever their length.
// Functions return 0 or an errno value.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace lines {

// Sorts `name` in ascending byte order of whole lines, the first line (the header) kept
// first. The sorted copy goes to a temporary file beside it, is synced and renamed over it,
// so `name` holds the old or the sorted lines at every moment; on failure it is untouched.
// The rewrite's refusals (platform::ReplacementFile) come first; a file larger than
// platform::kReadLimit is platform::kTooBig. `reading`, when given, tells whether a failure
// came while reading the file (else while writing the sorted copy).
int sort_database(const std::string& name, bool* reading = nullptr);

// How far a search has read, in bytes of the file's size; false stops it.
using Progress = std::function<bool(uint64_t read, uint64_t size)>;

// Writes to the open file `out`, from where it stands, the lines of `in` that contain `text`
// literally, in file order. An empty text matches every line. `in` is opened as every reader
// is (without blocking, a regular file only). `progress`, when given, is told after every
// block read; when it says stop, the search ends with ECANCELED.
int find_text(const std::string& in, const std::string& text, int out,
              const Progress& progress = nullptr);

}  // namespace lines
