// The CSV reader and the field quoting.
#include "qvndb/csv.h"

#include <algorithm>
#include <utility>

namespace qvndb {
namespace {
// Line ends a quoted field may hold: enough for a note of a few lines, and it bounds the
// work a stray quote causes (each row is scanned over at most this many lines).
constexpr int kMaxLinesInField = 8;
}  // namespace

CsvReader::CsvReader(std::string_view text, char separator) : text_(text), sep_(separator) {}

CsvReader::CsvReader(Source more, char separator) : more_(std::move(more)), sep_(separator) {}

bool CsvReader::pull(size_t i) {
  while (more_ && i >= text_.size())
    if (!more_(text_)) more_ = nullptr;
  return i < text_.size();
}

bool CsvReader::next(CsvRow& row) {
  row.fields.clear();
  row.unterminated = false;
  if (!started_) {
    started_ = true;
    have(2);
    if (std::string_view(text_).substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }
  // What the rows before took is dropped once it is a part's worth.
  if (more_ && pos_ >= (size_t{1} << 16)) {
    text_.erase(0, pos_);
    pos_ = 0;
  }
  if (!have(pos_)) return false;
  row.line = line_;
  const size_t start = pos_;
  std::string field;
  bool quoted = false;  // inside a quoted part of the field
  int lines_inside = 0;
  auto give_up = [&] {
    // Back to the end of the row's first line: the next row starts on the line after it.
    row.fields.clear();
    row.unterminated = true;
    // The row's text up to here is at hand: its first line end, if any, is in it.
    size_t end = text_.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      pos_ = text_.size();
    } else {
      pos_ = end + 1;
      if (text_[end] == '\r' && have(pos_) && text_[pos_] == '\n') ++pos_;
    }
    line_ = row.line + 1;
    return true;
  };
  while (have(pos_)) {
    char c = text_[pos_++];
    if (quoted) {
      if (c == '"') {
        if (have(pos_) && text_[pos_] == '"') {
          field += '"';
          ++pos_;
        } else {
          quoted = false;
          // A closing quote is followed by the separator, a line end or the end of the text.
          if (have(pos_) && text_[pos_] != sep_ && text_[pos_] != '\r' &&
              text_[pos_] != '\n' && lines_inside > 0)
            return give_up();
        }
      } else {
        if (c == '\n' && ++lines_inside > kMaxLinesInField) return give_up();
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == sep_) {
      row.fields.push_back(std::move(field));
      field.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && have(pos_) && text_[pos_] == '\n') ++pos_;
      line_ += 1 + lines_inside;
      row.fields.push_back(std::move(field));
      return true;
    } else {
      field += c;
    }
  }
  if (quoted) return give_up();
  line_ += lines_inside;
  row.fields.push_back(std::move(field));
  return true;
}

std::string csv_field(std::string_view value, char separator) {
  if (value.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos)
    return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace qvndb
