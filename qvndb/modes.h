// The receiver's modes as the lists outside the suite name them: one row per mode letter,
// with its name in CHIRP's CSV, in a bookmarks file, its bandwidth there, and the other
// names that are read as it.
#pragma once
#include <initializer_list>
#include <string_view>

namespace qvndb {

struct Mode {
  char letter;                 // the command string's mode letter
  const char* name;            // the usual name ("NFM"), as log2csv writes it
  const char* chirp;           // written to CHIRP's Mode column
  const char* bookmark;        // written to a bookmarks file's Modulation
  int bandwidth_hz;            // written to a bookmarks file's Bandwidth
  const char* const* aliases;  // read as this mode (case ignored), the names above included
};

// Every mode of the receiver, in the order of its letters "ACNWLU".
const Mode* modes_begin();
const Mode* modes_end();
// The row of a letter, nullptr for none.
const Mode* mode_of(char letter);
// The row a name of CHIRP or of a bookmarks file is read as; nullptr when unknown.
const Mode* mode_named(std::string_view name);

}  // namespace qvndb
