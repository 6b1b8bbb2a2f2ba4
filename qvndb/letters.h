// Text from a list as a database comment in code page 437: a letter the code page lacks becomes
// its nearest letter without the accent ("Płońsk" -> "Plonsk"), a combining accent is dropped,
// and any other character without a glyph becomes '?'. Both are counted, with the first word
// where each happened, so an import can say so once.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qvndb {

struct Replacements {
  struct Seen {
    int count = 0;
    int line = 0;               // of the first one
    std::string word, written;  // its word in the list (UTF-8) and as written (code page 437)
  };
  Seen letters, unknown;  // nearest letters; '?' for the rest
};

// At most `max_len` bytes of code page 437 for the UTF-8 `text` (line `line` of the list);
// control characters become blanks. Only what is written is counted.
std::string comment_cp437(std::string_view text, size_t max_len, int line, Replacements& r);

}  // namespace qvndb
