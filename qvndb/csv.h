// Comma- or semicolon-separated text as rows of fields: quoted fields may hold separators,
// doubled quotes and line ends; a byte-order mark at the start is dropped; CR LF and LF both
// end a row. Linear in the size of the text, whatever its shape.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qvndb {

struct CsvRow {
  int line = 0;  // 1-based line where the row starts
  std::vector<std::string> fields;
};

class CsvReader {
 public:
  CsvReader(std::string_view text, char separator);
  // The next row; false at the end of the text.
  bool next(CsvRow& row);

 private:
  std::string_view text_;
  char sep_;
  size_t pos_ = 0;
  int line_ = 1;
};

// Quotes a field for writing when it holds the separator, a quote or a line end.
std::string csv_field(std::string_view value, char separator);

}  // namespace qvndb
