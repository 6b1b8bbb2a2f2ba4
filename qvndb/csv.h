// Comma- or semicolon-separated text as rows of fields: quoted fields may hold separators,
// doubled quotes and up to 8 line ends; a byte-order mark at the start is dropped; CR LF and LF both
// end a row. A quote that is never closed, holds more line ends, or is closed after a line end
// with text right after it, makes its row unterminated: the row is given with that mark and reading goes on at the line after the
// row's first, so one stray quote costs one row. Linear in the size of the text, whatever its
// shape. Given in parts, only the row at hand is held (with its line ends, at most 9 lines).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvndb {

struct CsvRow {
  int line = 0;  // 1-based line where the row starts
  std::vector<std::string> fields;
  bool unterminated = false;  // a quote of the row does not close properly; fields are empty
};

class CsvReader {
 public:
  // Appends the next part of the text to `out`; false (nothing appended) at its end.
  using Source = std::function<bool(std::string& out)>;
  CsvReader(std::string_view text, char separator);
  CsvReader(Source more, char separator);
  // The next row; false at the end of the text.
  bool next(CsvRow& row);

 private:
  // Whether text_[i] is there, pulling parts until it is or the text ends.
  bool have(size_t i) { return i < text_.size() || pull(i); }
  bool pull(size_t i);

  std::string text_;  // from the start of the row at hand on
  Source more_;
  char sep_;
  size_t pos_ = 0;
  int line_ = 1;
  bool started_ = false;  // the byte-order mark looked for
};

// Quotes a field for writing when it holds the separator, a quote or a line end.
std::string csv_field(std::string_view value, char separator);

}  // namespace qvndb
