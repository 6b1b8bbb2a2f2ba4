// File viewer, directory picker and line reader.
// The viewer reads the file in place as it pages (see PagedFile); pages are 20 lines on rows
// 2-21 inside a frame over rows 1-22, a NUL byte shown as the glyph kNulGlyph. The picker's grid is 4 columns (12, 26, 40, 54) by 5 rows (12-16), filled row by row.
#include "screenlib/viewer.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/terminal/cp437.h"
#include "platform/files/files.h"
#include "screenlib/crit_error.h"
#include "screenlib/frames.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

namespace {

constexpr int kLineMax = 79;
constexpr int kPageLines = 20;
// A NUL would end the line's text on the screen, hiding what follows it (a match of RICERCA).
constexpr char kNulGlyph = static_cast<char>(0xFA);  // the middle dot

// The help texts of the suite are also found among the installed data files.
std::string help_path(const char* file_name) {
  std::string name = platform::resolve_name(file_name);
  std::error_code ec;
  if (std::filesystem::exists(name, ec) || std::strchr(file_name, '/')) return name;
  for (const char* shipped : {"qvn.hlp", "TINTSET.HLP"})
    if (strcasecmp(file_name, shipped) == 0)
      if (std::string installed = platform::installed_data_file(shipped); !installed.empty())
        return installed;
  return name;
}

// Opens a regular file for reading without blocking, so a FIFO or a device named by mistake
// is refused at once instead of hanging the viewer; device errors go through the dialogue.
int open_for_reading(const std::string& name, int& fd) {
  fd = -1;
  return Crit_Retry(CritOp::Open, [&] { return platform::open_input(name, fd); });
}

// Bytes of an open file from a given place on, read a block at a time with pread (the
// file's own read position is never used).
class ByteCursor {
 public:
  ByteCursor(int fd, uint64_t at) : fd_(fd), base_(at) {}
  int get() {
    if (i_ == n_ && !fill()) return EOF;
    return static_cast<unsigned char>(buf_[i_++]);
  }
  void unget() { --i_; }  // only after a get() that returned a byte
  // The bytes at hand without reading more, and a step over some of them.
  const char* here() const { return buf_ + i_; }
  size_t at_hand() const { return n_ - i_; }
  void skip(size_t n) { i_ += n; }
  uint64_t pos() const { return base_ + i_; }
  int error() const { return err_; }

 private:
  bool fill() {
    if (err_ || at_end_) return false;
    base_ += n_;
    i_ = n_ = 0;
    size_t got = 0;
    err_ = platform::files().pread(fd_, buf_, sizeof buf_, static_cast<off_t>(base_), got);
    if (err_ || got == 0) {
      at_end_ = true;
      return false;
    }
    n_ = got;
    return true;
  }
  int fd_;
  uint64_t base_;  // file offset of buf_[0]
  char buf_[1 << 16];
  size_t i_ = 0, n_ = 0;
  int err_ = 0;
  bool at_end_ = false;
};

// next_line without keeping the line, where the whole line and its end are at hand (the
// viewer skips most lines it reads, so this is its inner loop). False when they are not.
bool skip_line_at_hand(ByteCursor& c) {
  if (c.at_hand() < kLineMax + 2) return false;
  const char* p = c.here();
  const void* lf = std::memchr(p, '\n', kLineMax + 1);
  size_t e = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : kLineMax + 1;
  if (const void* cr = std::memchr(p, '\r', e)) e = static_cast<size_t>(static_cast<const char*>(cr) - p);
  // A line end within the limit, or after 79 characters the one that follows them.
  size_t n = std::min<size_t>(e, kLineMax);
  if (p[n] == '\r') n += p[n + 1] == '\n' ? 2 : 1;
  else if (p[n] == '\n') n += 1;
  c.skip(n);
  return true;
}

// Read_Line with a maximum of 79 on the cursor: true when a line was read (into `out`, 80
// bytes, unless it is null).
bool next_line(ByteCursor& c, char* out) {
  if (!out && skip_line_at_hand(c)) return true;
  int n = 0;
  for (;;) {
    int ch = c.get();
    if (n >= kLineMax) {
      // A line of exactly 79 characters keeps its own line end.
      if (ch == '\r') {
        if (int lf = c.get(); lf != '\n' && lf != EOF) c.unget();
      } else if (ch != '\n' && ch != EOF) {
        c.unget();
      }
      break;
    }
    if (ch == EOF) return false;  // what came after the last line end is not a line
    if (ch == '\n') break;
    if (ch == '\r') {
      if (int lf = c.get(); lf != '\n' && lf != EOF) c.unget();
      break;
    }
    if (out) out[n] = ch == 0 ? kNulGlyph : static_cast<char>(ch);
    ++n;
  }
  if (out) out[n] = 0;
  return true;
}

// A text file paged in place: a page is the 20 lines from a line's start (a byte offset),
// found reading forward; the page before it and the last page are found reading backward from
// their end, so any page shows at once and memory is one block whatever the file's size.
class PagedFile {
 public:
  using Page = char[kPageLines][kLineMax + 1];

  explicit PagedFile(int fd) : fd_(fd) {}

  // The lines from `at` on into `page` (`count` of them, 0 past the last line); `next` is
  // where the line after them starts. 0 or an errno value.
  int read(uint64_t at, Page& page, int& count, uint64_t& next) {
    count = 0;
    next = at;
    ByteCursor c(fd_, at);
    while (count < kPageLines && next_line(c, page[count])) {
      ++count;
      next = c.pos();
    }
    return c.error();
  }
  // The start of the line `n` lines before the line starting at `at`, or 0.
  int back(uint64_t at, int n, uint64_t& start) {
    for (; n > 0 && at > 0; --n)
      if (int e = line_before(at, at)) return e;
    start = at;
    return 0;
  }
  // Where the line after the last one would start: the end of the file, less the characters
  // after its last line end that make no whole line of 79.
  int end(uint64_t& at) {
    struct stat st;
    if (int e = platform::files().fstat(fd_, st)) return e;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t tail = 0;
    if (int e = after_line_end_before(size, tail)) return e;
    at = tail == size ? size : tail + (size - tail) / kLineMax * kLineMax;
    return 0;
  }

 private:
  // Exactly `n` bytes from `at` (the file cut shorter meanwhile is a read error).
  int read_exactly(uint64_t at, char* p, uint64_t n) {
    size_t got = 0;
    if (int e = platform::files().pread(fd_, p, n, static_cast<off_t>(at), got)) return e;
    return got == n ? 0 : EIO;
  }
  // The line before the one starting at `at` (> 0): after a line end, the last piece (79
  // characters each) of the line that end closes; else the 79 characters before.
  int line_before(uint64_t at, uint64_t& start) {
    char b[2] = {0, 0};  // the two bytes before `at`
    const uint64_t from = at >= 2 ? at - 2 : 0;
    if (int e = read_exactly(from, b + 2 - (at - from), at - from)) return e;
    if (b[1] != '\r' && b[1] != '\n') {
      start = at - kLineMax;
      return 0;
    }
    const uint64_t end = b[1] == '\n' && b[0] == '\r' && at >= 2 ? at - 2 : at - 1;
    uint64_t line = 0;
    if (int e = after_line_end_before(end, line)) return e;
    start = end == line ? line : line + (end - line - 1) / kLineMax * kLineMax;
    return 0;
  }
  // The byte after the last CR or LF before `at`, 0 when there is none.
  int after_line_end_before(uint64_t at, uint64_t& after) {
    char buf[1 << 16];
    // A line is mostly short: a small read first, larger ones for a long line.
    for (uint64_t part = 256; at > 0; part = std::min<uint64_t>(part * 4, sizeof buf)) {
      const uint64_t from = at > part ? at - part : 0;
      if (int e = read_exactly(from, buf, at - from)) return e;
      for (size_t i = at - from; i > 0; --i) {
        if (buf[i - 1] == '\r' || buf[i - 1] == '\n') {
          after = from + i;
          return 0;
        }
      }
      at = from;
    }
    after = 0;
    return 0;
  }
  int fd_;
};

// The frame is drawn again with every page: a 79-character line covers its right edge, which
// must come back when the next page has a shorter line on that row.
void draw_page(const PagedFile::Page& page, int count, const char* title) {
  Draw_Frame(1, 1, 80, 22, 1, "NR", title, Blue);
  for (int i = 0; i < count; ++i) F_Write(2, static_cast<int16_t>(2 + i), Blend(VidHigh), page[i]);
}

// Pages through the file; a read error during paging keeps the page and says so.
void page_loop(PagedFile& file, const PagedFile::Page& first, int first_count, uint64_t first_next,
               const char* file_name, const char* title) {
  char help[81];
  F_Write(1, 23, VidHigh, Cen("<PageUp> & <PageDown>, <Esc> to exit", help, 80));
  PagedFile::Page page, next;
  std::memcpy(page, first, sizeof page);
  int count = first_count;
  uint64_t top = 0, after = first_next;  // where the page shown and the one after it start
  auto read_error = [&] {
    char msg[160];
    std::snprintf(msg, sizeof msg, "Error - (Help_File) could not read file %s.", file_name);
    Lo_Mess(msg);
  };
  // Shows the page from `at`; false when it has no line (past the end). A read error keeps
  // the page shown.
  auto show = [&](uint64_t at) {
    int next_count = 0;
    uint64_t next_after = 0;
    if (Crit_Retry(CritOp::Read, [&] { return file.read(at, next, next_count, next_after); }) != 0) {
      read_error();
      return true;
    }
    if (next_count == 0 && at > 0) return false;
    top = at;
    after = next_after;
    count = next_count;
    std::memcpy(page, next, sizeof page);
    return true;
  };
  // The page of 20 lines that ends where `end` is.
  auto show_before = [&](uint64_t end) {
    uint64_t at = 0;
    if (Crit_Retry(CritOp::Read, [&] { return file.back(end, kPageLines, at); }) != 0) read_error();
    else show(at);
  };
  for (;;) {
    draw_page(page, count, title);
    int16_t k = Get_One_Char();
    Message("");
    if (k == Key::PgDn) {
      if (count == 0 || !show(after)) Lo_Mess("Last Page");
    } else if (k == Key::PgUp || k == Key::Home) {
      if (top == 0) Lo_Mess("First Page");
      else if (k == Key::Home) show(0);
      else show_before(top);
    } else if (k == Key::End) {
      uint64_t end = 0;
      if (Crit_Retry(CritOp::Read, [&] { return file.end(end); }) != 0) read_error();
      else if (after >= end) Lo_Mess("Last Page");
      else show_before(end);
    } else if (k == Key::Esc) {
      break;
    }
  }
}

// --- directory picker ---

constexpr int kGridCols = 4, kGridRows = 5, kGridCells = kGridCols * kGridRows;
constexpr int kCellWidth = 13;                    // a name cell; cells are 14 columns apart
constexpr char kCutMark = static_cast<char>(0xAF);  // shown at the end of a cut name

int16_t cell_x(int r) { return static_cast<int16_t>(12 + 14 * (r % kGridCols)); }
int16_t cell_y(int r) { return static_cast<int16_t>(12 + r / kGridCols); }

// Names from the file system are UTF-8: they show through code page 437 ('?' for what it
// lacks and for control characters), cut with a mark when longer than the cell.
void draw_name(const std::string& name, int r, uint8_t attr) {
  std::string shown = platform::utf8_to_cp437(name);
  if (static_cast<int>(shown.size()) > kCellWidth) {
    shown.resize(kCellWidth - 1);
    shown += kCutMark;
  }
  F_Write(cell_x(r), cell_y(r), attr, shown.c_str());
}

void draw_grid(const std::vector<std::string>& names, size_t top) {
  for (size_t r = 0; r < kGridCells && top + r < names.size(); ++r)
    draw_name(names[top + r], static_cast<int>(r), Blend(Normal));
}

// The title of the listing, cut at the front of the pattern so it fits its frame.
std::string dir_title(const std::string& pattern, size_t count) {
  constexpr size_t kRoom = 54;
  std::string tail = "    " + std::to_string(count) + " files";
  std::string shown = platform::utf8_to_cp437(pattern);
  size_t fixed = std::strlen("Directory of ") + tail.size();
  if (fixed + shown.size() > kRoom && kRoom > fixed + 3)
    shown = "..." + shown.substr(shown.size() - (kRoom - fixed - 3));
  return "Directory of " + shown + tail;
}

// Lists `path`: directories first as "*name", then files, each group in byte order.
int list_names(const std::string& path, std::vector<std::string>& names) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (pattern.empty()) pattern = "*.*";
  std::vector<platform::DirEntry> entries;
  if (int e = platform::list_dir(platform::resolve_name(dir), pattern, entries)) return e;
  names.clear();
  names.reserve(entries.size());
  for (const auto& e : entries)
    if (e.is_dir) names.push_back("*" + e.name);
  for (const auto& e : entries)
    if (!e.is_dir) names.push_back(e.name);
  auto by_bytes = [](const std::string& a, const std::string& b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
  };
  auto files = std::find_if(names.begin(), names.end(), [](const std::string& n) { return n[0] != '*'; });
  std::sort(names.begin(), files, by_bytes);
  std::sort(files, names.end(), by_bytes);
  return 0;
}

// The picker's loop; returns the chosen place in the list. PgUp and PgDn move the view and the
// selection by a whole grid, Home and End go to the first and the last name.
size_t pick(const std::vector<std::string>& names) {
  const size_t count = names.size();
  // The view that shows the last name on its bottom row (or the first view).
  const size_t last_row = (count - 1) / kGridCols;
  const size_t t_end = last_row >= kGridRows ? (last_row - (kGridRows - 1)) * kGridCols : 0;
  size_t i = 0, t = 0;
  auto view_from = [&](size_t top) {
    if (top == t) return;
    t = top;
    Clear_Frame(Green, 12, 12, 56, kGridRows);
    draw_grid(names, t);
  };
  for (;;) {
    draw_name(names[i], static_cast<int>(i - t), Reverse);
    int16_t k = Get_One_Char();
    Message("");
    draw_name(names[i], static_cast<int>(i - t), Blend(Normal));
    const size_t r = i - t;
    switch (k) {
      case Key::Left:
        if (r % kGridCols != 0) --i;
        break;
      case Key::Right:
        if (r % kGridCols != kGridCols - 1 && i + 1 < count) ++i;
        break;
      case Key::Up:
        if (r < kGridCols && t > 0) {
          t -= kGridCols;
          Clear_Frame(Green, 12, 12, 56, kGridRows);
          draw_grid(names, t);
        }
        if (i >= kGridCols) i -= kGridCols;
        break;
      case Key::Down:
        if (r >= kGridCells - kGridCols && t + kGridCells <= count) {
          t += kGridCols;
          Clear_Frame(Green, 12, 12, 56, kGridRows);
          draw_grid(names, t);
        }
        i = i + kGridCols < count ? i + kGridCols : count - 1;
        break;
      case Key::PgDn:
        view_from(std::max(t, std::min(t + kGridCells, t_end)));
        i = std::min(i + kGridCells, count - 1);
        break;
      case Key::PgUp:
        view_from(t >= kGridCells ? t - kGridCells : 0);
        i = i >= kGridCells ? i - kGridCells : 0;
        break;
      case Key::Home:
        view_from(0);
        i = 0;
        break;
      case Key::End:
        view_from(std::max(t, t_end));
        i = count - 1;
        break;
      case Key::Enter:
      case Key::Esc:
        return i;
      default:
        Lo_Mess("Bad Key Pressed");
        break;
    }
  }
}

}  // namespace

namespace {
// After a CR, the LF of a CR LF pair belongs to the same line end.
void skip_lf_after_cr(FILE* f) {
  int c = getc_unlocked(f);
  if (c != '\n' && c != EOF) ungetc(c, f);
}
}  // namespace

// Lines end at CR, CR LF or a plain LF (text files written on Linux).
int16_t Read_Line(FILE* f, char* buf, int16_t max_len) {
  if (max_len < 1) {
    // No room for a character: the line is passed over.
    int c;
    while ((c = getc_unlocked(f)) != EOF && c != '\r' && c != '\n') {
    }
    if (c == '\r') skip_lf_after_cr(f);
    buf[0] = 0;
    return c == EOF ? 0 : 1;
  }
  int n = 0;
  for (;;) {
    if (n >= max_len) {
      // A line of exactly max_len characters keeps its own line end.
      int c = getc_unlocked(f);
      if (c == '\r')
        skip_lf_after_cr(f);
      else if (c != '\n' && c != EOF)
        ungetc(c, f);
      break;
    }
    int c = getc_unlocked(f);
    if (c == EOF) {
      if (n > 0 && buf[n - 1] == 26) --n;
      buf[n] = 0;
      return 0;
    }
    if (c == '\n') break;
    if (c == '\r') {
      skip_lf_after_cr(f);
      break;
    }
    buf[n++] = static_cast<char>(c);
  }
  buf[n] = 0;
  return 1;
}

namespace {

void report_missing(const char* file_name) {
  char msg[160];
  std::snprintf(msg, sizeof msg, "Error - (Help_File) could not find file %s.", file_name);
  Cnvg_Mess(msg);
  Warble(2);
}

// The viewer on an open file, between saving and restoring the caller's screen and cursor.
void view(int fd, const char* file_name, const char* title) {
  PagedFile file(fd);
  PagedFile::Page first;
  int count = 0;
  uint64_t next = 0;
  Message("Loading file to view - Please wait...");
  int err = Crit_Retry(CritOp::Read, [&] { return file.read(0, first, count, next); });
  Message("");
  if (err) {
    report_missing(file_name);
    return;
  }
  try {
    page_loop(file, first, count, next, file_name, title);
  } catch (const std::bad_alloc&) {
    Lo_Mess("Not enough memory to load file.");
  }
}

template <class F>
void on_viewer_screen(F body) {
  const uint16_t shape = Cursor_Off();
  uint8_t saved[kScreenBytes];
  Save_Screen(saved);
  Clear_Frame(Blue, 1, 1, 80, 25);
  body();
  Restore_Screen(saved);
  Cursor_On(shape);
}

}  // namespace

void Help_File(const char* file_name, const char* title) {
  if (!file_name) file_name = "";
  on_viewer_screen([&] {
    int fd = -1;
    if (open_for_reading(help_path(file_name), fd) != 0) {
      report_missing(file_name);
      return;
    }
    view(fd, file_name, title);
    platform::files().close(fd);
  });
}

void Help_Open_File(int fd, const char* title) {
  on_viewer_screen([&] { view(fd, title, title); });
}

int16_t Show_Dir(char* path, size_t path_size) {
  uint8_t saved[kScreenBytes];
  Save_Screen(saved);
  const uint16_t shape = Cursor_Off();
  int16_t result = 0;
  const std::string pattern = path;
  const size_t slash = pattern.rfind('/');
  const std::string prefix = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);

  Message("Searching and Sorting Directory Information, Please wait...");
  std::vector<std::string> names;
  int err = 0;
  try {
    err = list_names(pattern, names);
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  }
  Message("");
  if (err == ENOMEM) {
    Hi_Mess("Not enough memory to show directory");
    Delay(2000);
  } else if (err != 0 || names.empty()) {
    // An empty folder lists nothing, so no name that is not there can be chosen.
    Lo_Mess("No file(s) or path not found - press any key.");
    Get_One_Char();
  } else {
    Draw_Frame(2, 8, 78, 16, 2, "RN", "", Blue);
    Draw_Frame(10, 10, 60, 9, 1, "NR", dir_title(pattern, names.size()).c_str(), Green);
    Draw_Frame(3, 20, 76, 3, 2, "HN", "", Blue);
    F_Write(6, 21, Normal, "<Up>, <Down>, <Right>, <Left> - movements / <Enter>, <Esc> - return");
    Clear_Frame(Black, 12, 12, 56, kGridRows);
    draw_grid(names, 0);

    const std::string& name = names[pick(names)];
    std::string chosen = name[0] == '*' ? prefix + name.substr(1) + "/*.*" : prefix + name;
    // A result the caller's buffer cannot hold is not cut into a wrong name.
    if (chosen.size() < path_size) {
      std::memcpy(path, chosen.c_str(), chosen.size() + 1);
      result = 1;
    }
  }

  Restore_Screen(saved);
  Cursor_On(shape);
  return result;
}
