// File viewer, directory picker and line reader.
// The viewer holds the whole file as one text block and the end of every line (a few bytes
// per line beyond the text itself); pages are 20 lines on rows 2-21 inside a frame over rows
// 1-22. The picker's grid is 4 columns (12, 26, 40, 54) by 5 rows (12-16), filled row by row.
#include "screenlib/viewer.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "screenlib/crit_error.h"
#include "screenlib/frames.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

namespace {

constexpr int kLineMax = 79;
constexpr int kPageLines = 20;

int errno_or(int fallback) { return errno ? errno : fallback; }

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

// Opens a regular file for binary reading; device errors go through the dialogue.
FILE* open_for_reading(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(name, ec) && !std::filesystem::is_regular_file(name, ec))
    return nullptr;
  FILE* f = nullptr;
  Crit_Retry(CritOp::Open, [&] {
    errno = 0;
    f = std::fopen(name.c_str(), "rb");
    return f ? 0 : errno_or(ENOENT);
  });
  return f;
}

struct ViewerText {
  std::string text;          // every line's characters, one after the other
  std::vector<size_t> ends;  // end of line i in text; line i starts at ends[i - 1]
  size_t count() const { return ends.size(); }
  void line(size_t i, char* out) const {
    size_t b = i == 0 ? 0 : ends[i - 1];
    size_t n = ends[i] - b;
    std::memcpy(out, text.data() + b, n);
    out[n] = 0;
  }
};

// Reads every line that ends with a carriage return. 0, an errno value for a read error,
// or ENOMEM when the lines do not fit in memory.
int load_lines(FILE* f, ViewerText& v) {
  v.text.clear();
  v.ends.clear();
  std::rewind(f);
  try {
    if (long size = 0; std::fseek(f, 0, SEEK_END) == 0 && (size = std::ftell(f)) > 0) {
      v.text.reserve(static_cast<size_t>(size));
      std::rewind(f);
    }
    char buf[kLineMax + 1];
    while (Read_Line(f, buf, kLineMax)) {
      v.text.append(buf);
      v.ends.push_back(v.text.size());
    }
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (const std::length_error&) {
    return ENOMEM;
  }
  return std::ferror(f) ? errno_or(EIO) : 0;
}

void draw_page(const ViewerText& v, size_t top) {
  Clear_Frame(Blue, 2, 2, 78, kPageLines);
  char line[kLineMax + 1];
  for (size_t i = 0; i < kPageLines && top + i < v.count(); ++i) {
    v.line(top + i, line);
    F_Write(2, static_cast<int16_t>(2 + i), Blend(VidHigh), line);
  }
}

void page_loop(const ViewerText& v, const char* title) {
  Draw_Frame(1, 1, 80, 22, 1, "NR", title, Blue);
  char help[81];
  F_Write(1, 23, VidHigh, Cen("<PageUp> & <PageDown>, <Esc> to exit", help, 80));
  size_t top = 0;
  for (;;) {
    draw_page(v, top);
    int16_t k = Get_One_Char();
    Message("");
    if (k == Key::PgDn) {
      if (top + kPageLines < v.count()) top += kPageLines;
      else Lo_Mess("Last Page");
    } else if (k == Key::PgUp) {
      if (top == 0) Lo_Mess("First Page");
      top = top > kPageLines ? top - kPageLines : 0;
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

void draw_name(const std::string& name, int r, uint8_t attr) {
  char shown[kCellWidth + 1];
  if (static_cast<int>(name.size()) > kCellWidth) {
    std::memcpy(shown, name.data(), kCellWidth - 1);
    shown[kCellWidth - 1] = kCutMark;
    shown[kCellWidth] = 0;
  } else {
    std::memcpy(shown, name.c_str(), name.size() + 1);
  }
  F_Write(cell_x(r), cell_y(r), attr, shown);
}

void draw_grid(const std::vector<std::string>& names, size_t top) {
  for (size_t r = 0; r < kGridCells && top + r < names.size(); ++r)
    draw_name(names[top + r], static_cast<int>(r), Blend(Normal));
}

// The title of the listing, cut at the front of the pattern so it fits its frame.
std::string dir_title(const std::string& pattern, size_t count) {
  constexpr size_t kRoom = 54;
  std::string tail = "    " + std::to_string(count) + " files";
  std::string shown = pattern;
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

// The picker's loop; returns the chosen place in the list.
size_t pick(const std::vector<std::string>& names) {
  const size_t count = names.size();
  size_t i = 0, t = 0;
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

void Help_File(const char* file_name, const char* title) {
  if (!file_name) file_name = "";
  const uint16_t shape = Cursor_Off();
  uint8_t saved[kScreenBytes];
  Save_Screen(saved);
  Clear_Frame(Blue, 1, 1, 80, 25);

  FILE* f = open_for_reading(help_path(file_name));
  ViewerText text;
  int err = 0;
  if (f) {
    Message("Loading file to view - Please wait...");
    err = Crit_Retry(CritOp::Read, [&] { return load_lines(f, text); });
    std::fclose(f);
    Message("");
  }
  if (!f || (err != 0 && err != ENOMEM)) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "Error - (Help_File) could not find file %s.", file_name);
    Cnvg_Mess(msg);
    Warble(2);
  } else if (err == ENOMEM) {
    Lo_Mess("Not enough memory to load file.");
  } else {
    page_loop(text, title);
  }

  // The text is released before the screen comes back.
  ViewerText().text.swap(text.text);
  std::vector<size_t>().swap(text.ends);
  Restore_Screen(saved);
  Cursor_On(shape);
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
