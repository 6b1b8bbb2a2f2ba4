// The line reader, the file viewer and the directory picker.
#include "screenlib/viewer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "screenlib/frames.h"
#include "screenlib/library.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"
#include "tests/support/test_env.h"

namespace k = platform::key;
namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string r) {
  size_t b = r.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return r.substr(b, r.find_last_not_of(' ') - b + 1);
}

struct ViewerTest : ::testing::Test {
  TestEnv env;
  ViewerTest() {
    Reset_Library();
    Calibrate_Delay();
  }
  std::string message() const { return trimmed(env.row(25)); }
  // Line n of the page (rows 2-21), columns 2-79 inside the frame.
  std::string page_line(int n) const {
    std::string r = env.text(2, 1 + n, 78);
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
  }
  static std::string numbered(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
  }
  // Runs the viewer on the script; the viewer is left when the script runs dry, so the
  // screen shows the state after the last key.
  void view_until_dry(const std::string& name) {
    EXPECT_THROW(Help_File(name.c_str(), " Title "), platform::ScriptExhausted);
  }
};

// ---- Read_Line ----

TEST(ReadLine, LineEndsTable) {
  // Guards against CR LF read as two line ends, characters lost at the length limit, and a
  // final Ctrl+Z shown as text.
  struct Row {
    const char* name;
    std::string data;
    int max;
    std::vector<std::pair<int, std::string>> want;  // result and text of each call
  } rows[] = {
      {"CR LF lines", "abc\r\ndef\r\n", 79, {{1, "abc"}, {1, "def"}, {0, ""}}},
      {"LF only lines", "ab\ncd\n", 79, {{1, "ab"}, {1, "cd"}, {0, ""}}},
      {"mixed ends", "ab\r\n\ncd\r", 79, {{1, "ab"}, {1, ""}, {1, "cd"}, {0, ""}}},
      {"CR only", "ab\rcd\r", 79, {{1, "ab"}, {1, "cd"}, {0, ""}}},
      {"last line without CR", "ab\r\ncd", 79, {{1, "ab"}, {0, "cd"}}},
      {"long line continues", std::string(100, 'x') + "\r\n", 79,
       {{1, std::string(79, 'x')}, {1, std::string(21, 'x')}, {0, ""}}},
      {"line of exactly the limit", "abcd\r\nef\r\n", 4, {{1, "abcd"}, {1, "ef"}, {0, ""}}},
      {"limit then LF", "abcd\nef\r", 4, {{1, "abcd"}, {1, "ef"}, {0, ""}}},
      {"Ctrl+Z at the end", "ab\r\n\x1a", 79, {{1, "ab"}, {0, ""}}},
      {"Ctrl+Z inside stays", "a\x1a" "b\r", 79, {{1, "a\x1a" "b"}, {0, ""}}},
      {"empty file", "", 79, {{0, ""}}},
      {"no room", "abc\rdef", 0, {{1, ""}, {0, ""}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string data = r.data;
    FILE* f = data.empty() ? std::tmpfile() : fmemopen(data.data(), data.size(), "rb");
    ASSERT_NE(f, nullptr);
    for (const auto& [res, text] : r.want) {
      char buf[128];
      std::memset(buf, '#', sizeof buf);
      EXPECT_EQ(Read_Line(f, buf, static_cast<int16_t>(r.max)), res);
      EXPECT_EQ(std::string(buf), text);
    }
    std::fclose(f);
  }
}

// ---- Help_File ----

TEST_F(ViewerTest, EmptyFileShowsFrameAndBothEndMessages) {
  // Guards against an empty file crashing the pager or paging into nothing.
  env.write("e.txt", "");
  env.keys.keys({k::PgUp});
  view_until_dry("e.txt");
  EXPECT_EQ(message(), "First Page");
  EXPECT_EQ(trimmed(env.row(1)), "┌" + [] {
    std::string s;
    for (int i = 0; i < 35; ++i) s += "─";
    s += " Title ";
    for (int i = 0; i < 36; ++i) s += "─";
    return s;
  }() + "┐");
  EXPECT_EQ(trimmed(env.row(23)), "<PageUp> & <PageDown>, <Esc> to exit");
  EXPECT_EQ(env.attr(1, 23), VidHigh);
  EXPECT_EQ(page_line(1), "");
  EXPECT_EQ(env.text(80, 2, 1), "│");
  env.keys.keys({k::PgDn});
  view_until_dry("e.txt");
  EXPECT_EQ(message(), "Last Page");
}

TEST_F(ViewerTest, TwentyFiveLinesPageOnceThenLastPage) {
  // Guards against paging past the end or losing the last short page.
  env.write("t.txt", numbered(1, 25));
  env.keys.keys({k::PgDn});
  view_until_dry("t.txt");
  EXPECT_EQ(page_line(1), "line 21");
  EXPECT_EQ(page_line(5), "line 25");
  EXPECT_EQ(page_line(6), "");
  EXPECT_EQ(message(), "");
  EXPECT_EQ(env.attr(2, 2), 0x1F) << "VidHigh's foreground on blue";

  env.keys.keys({k::PgDn, k::PgDn});
  view_until_dry("t.txt");
  EXPECT_EQ(page_line(1), "line 21");
  EXPECT_EQ(message(), "Last Page");

  env.keys.keys({k::PgDn, k::PgUp});
  view_until_dry("t.txt");
  EXPECT_EQ(page_line(1), "line 1");
  EXPECT_EQ(page_line(20), "line 20");
  EXPECT_EQ(message(), "");
}

TEST_F(ViewerTest, FortyLinesStopAtTheSecondPage) {
  // Guards against an empty third page for a file of exactly two pages.
  env.write("t.txt", numbered(1, 40));
  env.keys.keys({k::PgDn, k::PgDn});
  view_until_dry("t.txt");
  EXPECT_EQ(page_line(1), "line 21");
  EXPECT_EQ(page_line(20), "line 40");
  EXPECT_EQ(message(), "Last Page");
}

TEST_F(ViewerTest, LongLinesSplitAndUnfinishedLastLineHidden) {
  // Guards against long lines cut off, and a half-written last line shown as text.
  env.write("l.txt", std::string(100, 'a') + "\r\n" + std::string(79, 'b') + "\r\nshort\r\ntail");
  env.keys.keys({'x'});
  view_until_dry("l.txt");
  EXPECT_EQ(env.text(2, 2, 79), std::string(79, 'a')) << "79 characters reach column 80";
  EXPECT_EQ(page_line(2), std::string(21, 'a'));
  EXPECT_EQ(env.text(2, 4, 79), std::string(79, 'b'));
  EXPECT_EQ(page_line(4), "short");
  EXPECT_EQ(page_line(5), "") << "no line for the text without a carriage return";
}

TEST_F(ViewerTest, EscRestoresScreenAndCursor) {
  // Guards against the caller's screen or cursor lost after viewing.
  env.write("t.txt", numbered(1, 3));
  F_Write(1, 1, 0x4E, "caller");
  env.screen().set_cursor_shape(platform::kCursorBlock);
  env.keys.keys({k::PgDn, k::Esc});
  Help_File("T.TXT", "x");
  EXPECT_EQ(env.text(1, 1, 6), "caller");
  EXPECT_EQ(env.attr(1, 1), 0x4E);
  EXPECT_EQ(env.screen().cursor_shape(), platform::kCursorBlock);
}

TEST_F(ViewerTest, MissingFileSlidesMessageAndWarbles) {
  // Guards against a missing file failing silently.
  F_Write(1, 1, 0x4E, "caller");
  Help_File("none.hlp", "x");
  std::vector<int> tones;
  for (const auto& e : env.speaker.events) tones.push_back(e.hz);
  EXPECT_EQ(tones, (std::vector<int>{1000, 500, 1000, 500, 0}));
  EXPECT_EQ(env.text(1, 1, 6), "caller");
  EXPECT_EQ(env.keys.remaining(), 0u);
}

TEST_F(ViewerTest, MissingFileMessageText) {
  // Guards against the wrong report text for a file that is not there.
  env.speaker.events.clear();
  // The message is on the screen until the screen is restored: catch it at the warble.
  struct StopSpeaker : platform::Speaker {
    std::string seen;
    void sound(int) override {
      if (seen.empty()) seen = platform::screen().row_text(25);
    }
    void no_sound() override {}
    void bell() override {}
  };
  auto sp = std::make_unique<StopSpeaker>();
  StopSpeaker& ref = *sp;
  platform::set_speaker(std::move(sp));
  Help_File("none.hlp", "x");
  EXPECT_EQ(trimmed(ref.seen), "Error - (Help_File) could not find file none.hlp.");
}

TEST_F(ViewerTest, MillionLinesLoadAndPage) {
  // Guards against a loader that cannot hold a large file or pages wrongly deep inside it.
  std::string big;
  big.reserve(14'000'000);
  for (int i = 1; i <= 1'000'000; ++i) {
    big += std::to_string(i);
    big += "\r\n";
  }
  env.write("big.txt", big);
  env.keys.keys({k::PgDn, k::PgDn, k::PgDn, k::PgUp});
  view_until_dry("big.txt");
  EXPECT_EQ(page_line(1), "41");
  EXPECT_EQ(page_line(20), "60");
}

TEST_F(ViewerTest, HomeAndEndTable) {
  // Guards against Home and End doing nothing, End landing on an empty page or past the last
  // line, and the page keys losing their place after a jump. End shows the last 20 lines, read
  // from the end of the file; PgUp goes 20 lines back from there.
  using K = std::initializer_list<uint16_t>;
  struct Row {
    const char* name;
    int lines;
    K keys;
    const char* first;  // the page's first line ("" for none)
    const char* message;
  } rows[] = {
      {"end shows the last 20 lines", 45, K{k::End}, "line 26", ""},
      {"end on the last page says so", 45, K{k::End, k::End}, "line 26", "Last Page"},
      {"pgdn after end says last page", 45, K{k::End, k::PgDn}, "line 26", "Last Page"},
      {"pgup after end", 45, K{k::End, k::PgUp}, "line 6", ""},
      {"pgup after end stops at the first line", 45, K{k::End, k::PgUp, k::PgUp}, "line 1", ""},
      {"and says so there", 45, K{k::End, k::PgUp, k::PgUp, k::PgUp}, "line 1", "First Page"},
      {"home after end", 45, K{k::End, k::Home}, "line 1", ""},
      {"home on the first page says so", 45, K{k::Home}, "line 1", "First Page"},
      {"two whole pages end on the second", 40, K{k::End}, "line 21", ""},
      {"one page: end is the first page", 20, K{k::End}, "line 1", "Last Page"},
      {"empty file: end", 0, K{k::End}, "", "Last Page"},
      {"empty file: home", 0, K{k::Home}, "", "First Page"},
      {"end deep in a file", 967, K{k::End}, "line 948", ""},
      {"pgup from the end", 967, K{k::End, k::PgUp, k::PgUp, k::PgUp}, "line 888", ""},
      {"pgdn then end", 1000, K{k::PgDn, k::PgDn, k::End}, "line 981", ""},
      {"the short last page then end", 45, K{k::PgDn, k::PgDn, k::End}, "line 41", "Last Page"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    env.write("t.txt", r.lines ? numbered(1, r.lines) : "");
    env.keys.keys(r.keys);
    view_until_dry("t.txt");
    EXPECT_EQ(page_line(1), r.first);
    EXPECT_EQ(message(), r.message);
  }
}

TEST_F(ViewerTest, PagesMatchReadLineOnAnyBytes) {
  // Guards against the viewer's own line splitting drifting from Read_Line's (CR LF pairs, lone
  // CR or LF, 79-character cuts, Ctrl+Z, a last line without an end), at every page going
  // forward and going back from the end, where lines are found reading backward.
  for (const std::string& tail : {std::string("tail"), std::string(100, 'z'), std::string(158, 'z')}) {
    SCOPED_TRACE(tail.size());
    std::string data;
    uint32_t seed = 12345;
    auto rnd = [&](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    const char* ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};
    while (data.size() < 60000) {
      size_t len = rnd(4) == 0 ? rnd(200) : rnd(82);
      for (size_t i = 0; i < len; ++i) data += "ab\x1a\xe9"[rnd(4)];
      data += ends[rnd(5)];
    }
    data += tail;
    env.write("r.txt", data);
    std::vector<std::string> lines;
    {
      FILE* f = fmemopen(data.data(), data.size(), "rb");
      ASSERT_NE(f, nullptr);
      char buf[80];
      while (Read_Line(f, buf, 79)) lines.push_back(buf);
      std::fclose(f);
    }
    const size_t pages = (lines.size() + 19) / 20;
    ASSERT_GT(pages, 32u);
    // Columns 2-80 of a page row: the line, blanks, and the frame's edge unless the line is
    // 79 characters long and covers it.
    auto expect_page_from = [&](size_t first) {
      for (int n = 1; n <= 20; ++n) {
        size_t i = first + static_cast<size_t>(n) - 1;
        std::string want = i < lines.size() ? lines[i] : "";
        if (want.size() < 79) want += std::string(78 - want.size(), ' ') + "\xB3";
        ASSERT_EQ(env.screen().row_bytes(1 + n).substr(1, 79), want) << "line " << first << " row " << n;
      }
    };
    for (size_t p = 0; p < pages; ++p) {
      for (size_t i = 0; i < p; ++i) env.keys.keys({k::PgDn});
      view_until_dry("r.txt");
      expect_page_from(p * 20);
    }
    // End shows the last 20 lines; each PgUp the 20 before, down to the first line.
    for (size_t back = 0; back < pages; back += 5) {
      env.keys.keys({k::End});
      for (size_t i = 0; i < back; ++i) env.keys.keys({k::PgUp});
      view_until_dry("r.txt");
      const size_t from_end = 20 * (back + 1);
      expect_page_from(lines.size() > from_end ? lines.size() - from_end : 0);
    }
  }
}

TEST_F(ViewerTest, NulIsAGlyphAndTheRestOfTheLineShows) {
  // Guards against a NUL byte ending the line on the screen: RICERCA listed a record whose
  // match, after the NUL, could not be seen.
  env.write("n.txt", std::string("T0145.500.0N  a\0b PONTE\r\n\0\r\n", 28));
  env.keys.keys({'x'});
  view_until_dry("n.txt");
  EXPECT_EQ(env.screen().row_bytes(2).substr(1, 23), "T0145.500.0N  a\xFA" "b PONTE");
  EXPECT_EQ(env.screen().row_bytes(3).substr(1, 1), "\xFA");
}

TEST_F(ViewerTest, OnlyRegularFilesAreOpened) {
  // Guards against a FIFO blocking the viewer in open() for ever (no writer ever comes) and a
  // folder or a FIFO shown as an empty file instead of the missing-file report.
  ASSERT_EQ(::mkfifo((env.dir / "pipe.txt").c_str(), 0600), 0);
  fs::create_directory(env.dir / "folder.txt");
  for (const char* name : {"pipe.txt", "folder.txt"}) {
    SCOPED_TRACE(name);
    env.speaker.events.clear();
    F_Write(1, 1, 0x4E, "caller");
    Help_File(name, "x");
    EXPECT_EQ(env.speaker.events.size(), 5u) << "the warble of the missing-file report";
    EXPECT_EQ(env.text(1, 1, 6), "caller");
  }
}

TEST_F(ViewerTest, ReadErrorWhilePagingKeepsThePage) {
  // Guards against a read error deep in a file (a failing disk, a file cut short over the
  // network) showing an empty or half page, or ending the viewer without a word.
  env.write("t.txt", numbered(1, 100));
  for (uint16_t key : {k::PgDn, k::End}) {
    SCOPED_TRACE(key);
    env.files.clear();
    env.files.fail(platform::FileOp::Read, EIO, "t.txt", 1);  // the first page reads well
    env.keys.keys({key});
    view_until_dry("t.txt");
    EXPECT_EQ(page_line(1), "line 1");
    EXPECT_EQ(page_line(20), "line 20");
    EXPECT_EQ(message(), "Error - (Help_File) could not read file t.txt.");
  }
}

TEST_F(ViewerTest, OpenFileWithoutANameIsShown) {
  // Guards against a result file that exists only as an open descriptor (nothing left behind
  // in the folder) not being viewable, or the viewer closing the caller's descriptor.
  env.write("r.txt", numbered(1, 30));
  int fd = ::open("r.txt", O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::unlink("r.txt"), 0);
  env.keys.keys({k::End});
  EXPECT_THROW(Help_Open_File(fd, " PONTE "), platform::ScriptExhausted);
  EXPECT_EQ(page_line(1), "line 11");
  EXPECT_NE(env.row(1).find(" PONTE "), std::string::npos);
  EXPECT_EQ(::fcntl(fd, F_GETFD), 0) << "still open";
  ::close(fd);
}

// ---- Show_Dir ----

struct PickerTest : ViewerTest {
  PickerTest() {
    fs::create_directory(env.dir / "DATA");
    for (int i = 1; i <= 24; ++i) {
      char n[16];
      std::snprintf(n, sizeof n, "f%02d.db", i);
      env.write(n, "0\r\n");
    }
  }
  std::string pick(const char* pattern, std::initializer_list<uint16_t> keys, int16_t* result) {
    char path[256];
    std::snprintf(path, sizeof path, "%s", pattern);
    env.keys.keys(keys);
    *result = Show_Dir(path, sizeof path);
    return path;
  }
  // The name shown in Reverse in the grid, or "".
  std::string selected() const {
    for (int y = 12; y <= 16; ++y)
      for (int c = 0; c < 4; ++c) {
        int x = 12 + 14 * c;
        if (env.attr(x, y) == Reverse) {
          std::string t = env.text(x, y, 13);
          return t.substr(0, t.find(' '));
        }
      }
    return "";
  }
};

TEST_F(PickerTest, GridShowsDirectoriesFirstAndTwentyNames) {
  // Guards against a listing in the wrong order, with "." entries, or overflowing the grid.
  env.write(".hidden", "x");
  env.keys.keys({'?'});
  char path[64] = "*.*";
  EXPECT_THROW(Show_Dir(path, sizeof path), platform::ScriptExhausted);
  EXPECT_EQ(env.text(12, 12, 56),
            "*DATA         f01.db        f02.db        f03.db        ");
  EXPECT_EQ(env.text(12, 16, 56),
            "f16.db        f17.db        f18.db        f19.db        ");
  EXPECT_NE(env.row(10).find(" Directory of *.*    25 files "), std::string::npos) << env.row(10);
  EXPECT_EQ(trimmed(env.text(6, 21, 70)),
            "<Up>, <Down>, <Right>, <Left> - movements / <Enter>, <Esc> - return");
  EXPECT_EQ(message(), "Bad Key Pressed");
  EXPECT_EQ(selected(), "*DATA");
}

TEST_F(PickerTest, MovesTable) {
  // Guards against moves that leave the grid row, the list, or scroll by the wrong amount.
  using K = std::initializer_list<uint16_t>;
  struct Row {
    const char* name;
    K keys;
    const char* want;
  } rows[] = {
      {"enter takes the first name", K{k::Enter}, "DATA/*.*"},
      {"esc takes the highlighted name too", K{k::Right, k::Esc}, "f01.db"},
      {"right stops at the row's last name", K{k::Right, k::Right, k::Right, k::Right, k::Enter}, "f03.db"},
      {"left stops at the row's first name", K{k::Down, k::Left, k::Enter}, "f04.db"},
      {"up from the top row stays", K{k::Right, k::Up, k::Enter}, "f01.db"},
      {"down from the bottom row scrolls", K{k::Down, k::Down, k::Down, k::Down, k::Down, k::Enter}, "f20.db"},
      {"down keeps the last name", K{k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Enter}, "f24.db"},
      {"up after scrolling scrolls back", K{k::Down, k::Down, k::Down, k::Down, k::Down, k::Up, k::Up, k::Up, k::Up, k::Up, k::Enter}, "DATA/*.*"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int16_t res = -1;
    EXPECT_EQ(pick("*.*", r.keys, &res), r.want);
    EXPECT_EQ(res, 1);
  }
}

TEST_F(PickerTest, DownFromBottomRowScrollsOneGridRow) {
  // Guards against the view jumping a whole page or not following the selection.
  char path[64] = "*.*";
  env.keys.keys({k::Down, k::Down, k::Down, k::Down, k::Down});
  EXPECT_THROW(Show_Dir(path, sizeof path), platform::ScriptExhausted);
  EXPECT_EQ(env.text(12, 12, 56),
            "f04.db        f05.db        f06.db        f07.db        ");
  EXPECT_EQ(selected(), "f20.db");
  EXPECT_EQ(env.attr(12, 12), 0x27) << "Normal's foreground on the green of the redraw";
  env.keys.keys({k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down});
  EXPECT_THROW(Show_Dir(path, sizeof path), platform::ScriptExhausted);
  EXPECT_EQ(env.text(12, 12, 56),
            "f08.db        f09.db        f10.db        f11.db        ");
  EXPECT_EQ(env.text(12, 16, 56), "f24.db" + std::string(50, ' '));
  EXPECT_EQ(selected(), "f24.db");
}

TEST_F(PickerTest, PrefixPatternsAndCase) {
  // Guards against the folder part lost from the result, or patterns matching by case.
  fs::create_directory(env.dir / "sub");
  fs::create_directory(env.dir / "sub" / "Maps");
  env.write("sub/A.DB", "0");
  env.write("sub/b.txt", "0");
  int16_t res = 0;
  EXPECT_EQ(pick("sub/*.db", {k::Enter}, &res), "sub/A.DB");
  EXPECT_EQ(res, 1);
  EXPECT_EQ(pick("SUB/*.*", {k::Enter}, &res), "SUB/Maps/*.*");
  EXPECT_EQ(pick("SUB/*.*", {k::Right, k::Right, k::Enter}, &res), "SUB/b.txt");
  EXPECT_EQ(pick("sub/Maps/*.*", {k::Enter}, &res), "sub/Maps/*.*") << "empty folder: unchanged";
  EXPECT_EQ(res, 0);
}

TEST_F(PickerTest, NoMatchReportsAndKeepsThePath) {
  // Guards against a name that does not exist coming back from an empty listing.
  fs::create_directory(env.dir / "empty");
  for (const char* p : {"*.xyz", "empty/*.*", "nowhere/*.*"}) {
    SCOPED_TRACE(p);
    char path[64];
    std::strcpy(path, p);
    EXPECT_THROW(Show_Dir(path, sizeof path), platform::ScriptExhausted);
    EXPECT_EQ(message(), "No file(s) or path not found - press any key.");
    env.keys.keys({'x'});
    F_Write(1, 1, 0x4E, "caller");
    EXPECT_EQ(Show_Dir(path, sizeof path), 0);
    EXPECT_STREQ(path, p);
    EXPECT_EQ(env.text(1, 1, 6), "caller");
  }
}

TEST_F(PickerTest, LongNamesCutOnScreenReturnedWhole) {
  // Guards against a long name overrunning the next cell or coming back cut.
  fs::create_directory(env.dir / "long");
  env.write("long/a_very_long_file_name.txt", "x");
  env.write("long/b.txt", "x");
  char path[64] = "long/*.*";
  EXPECT_THROW(Show_Dir(path, sizeof path), platform::ScriptExhausted);
  EXPECT_EQ(env.screen().row_bytes(12).substr(11, 16), "a_very_long_\xAF b.");
  int16_t res = 0;
  EXPECT_EQ(pick("long/*.*", {k::Enter}, &res), "long/a_very_long_file_name.txt");
  char small[10] = "long/*.*";
  env.keys.keys({k::Enter});
  EXPECT_EQ(Show_Dir(small, sizeof small), 0) << "a result the buffer cannot hold";
  EXPECT_STREQ(small, "long/*.*");
}

TEST_F(PickerTest, PageKeysTable) {
  // Guards against a long folder that can only be crossed one grid row per Down (20,000 names
  // took 5,000 presses): PgUp and PgDn move by a whole grid, Home and End reach both ends, and
  // the view always shows the selection.
  fs::create_directory(env.dir / "many");
  for (int n = 0; n < 70; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "n%02d.txt", n);
    env.write(std::string("many/") + name, "");
  }
  using K = std::initializer_list<uint16_t>;
  struct Row {
    const char* name;
    K keys;
    const char* chosen;
    const char* top_left;  // the first name of the view
  } rows[] = {
      {"pgdn moves a grid", K{k::Right, k::PgDn}, "n21.txt", "n20.txt"},
      {"pgdn twice", K{k::PgDn, k::PgDn}, "n40.txt", "n40.txt"},
      {"pgdn stops at the last view", K{k::PgDn, k::PgDn, k::PgDn}, "n60.txt", "n52.txt"},
      {"pgdn past the end takes the last name", K{k::PgDn, k::PgDn, k::PgDn, k::PgDn}, "n69.txt", "n52.txt"},
      {"pgup after pgdn", K{k::Down, k::PgDn, k::PgDn, k::PgUp}, "n24.txt", "n20.txt"},
      {"pgup at the top takes the first name", K{k::Down, k::Right, k::PgUp}, "n00.txt", "n00.txt"},
      {"end", K{k::End}, "n69.txt", "n52.txt"},
      {"home after end", K{k::End, k::Home}, "n00.txt", "n00.txt"},
      {"up after end scrolls from there", K{k::End, k::Up, k::Up, k::Up, k::Up, k::Up, k::Up},
       "n45.txt", "n44.txt"},
      {"down after pgdn scrolls one row", K{k::PgDn, k::Down, k::Down, k::Down, k::Down, k::Down},
       "n40.txt", "n24.txt"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    char path[64] = "many/*.*";
    env.keys.keys(r.keys);
    EXPECT_THROW(Show_Dir(path, sizeof path), platform::ScriptExhausted);
    EXPECT_EQ(trimmed(env.text(12, 12, 13)), r.top_left);
    EXPECT_EQ(selected(), std::string(r.chosen));
    int16_t res = 0;
    std::vector<uint16_t> keys(r.keys);
    keys.push_back(k::Enter);
    char again[64] = "many/*.*";
    for (uint16_t key : keys) env.keys.keys({key});
    res = Show_Dir(again, sizeof again);
    EXPECT_EQ(res, 1);
    EXPECT_EQ(std::string(again), std::string("many/") + r.chosen);
  }
}

TEST_F(PickerTest, Utf8NamesShownInCodePage437AndReturnedWhole) {
  // Guards against UTF-8 names shown as two glyphs per letter ("citt├á.db"), bytes that are not
  // UTF-8 or control characters (CR, ESC) acting on the screen, and the chosen name coming back
  // in its screen form instead of the real one.
  fs::create_directory(env.dir / "u");
  const std::string names[] = {"città.db", "caf\xE9.db", "a\rb\x1B.db", "perché.db"};
  for (const std::string& n : names) env.write("u/" + n, "0\r\n");
  char path[64] = "u/*.*";
  env.keys.keys({'?'});
  EXPECT_THROW(Show_Dir(path, sizeof path), platform::ScriptExhausted);
  // Byte order of the real names: "a\rb", "caf\xE9", "citt\xC3", "perch\xC3".
  EXPECT_EQ(env.screen().row_bytes(12).substr(11, 56),
            "a?b?.db       caf?.db       citt\x85.db      perch\x82.db     ");
  EXPECT_EQ(env.text(40, 12, 8), "città.db");
  struct Row {
    std::initializer_list<uint16_t> keys;
    std::string want;
  } rows[] = {
      {{k::Enter}, "u/a\rb\x1B.db"},
      {{k::Right, k::Enter}, "u/caf\xE9.db"},
      {{k::Right, k::Right, k::Enter}, "u/città.db"},
      {{k::End, k::Enter}, "u/perché.db"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.want);
    char p[64] = "u/*.*";
    env.keys.keys(r.keys);
    EXPECT_EQ(Show_Dir(p, sizeof p), 1);
    EXPECT_EQ(std::string(p), r.want);
    EXPECT_TRUE(fs::exists(env.dir / p)) << "the name opens the file";
  }
}

TEST_F(PickerTest, Utf8FolderInTheTitle) {
  // Guards against the folder's UTF-8 name reaching the title as raw bytes.
  fs::create_directory(env.dir / "però");
  env.write("però/x.db", "0\r\n");
  char path[64] = "però/*.*";
  env.keys.keys({'?'});
  EXPECT_THROW(Show_Dir(path, sizeof path), platform::ScriptExhausted);
  EXPECT_NE(env.row(10).find(" Directory of però/*.*    1 files "), std::string::npos) << env.row(10);
}

TEST_F(PickerTest, ScreenAndCursorComeBack) {
  // Guards against the picker leaving its frames on the caller's screen.
  F_Write(1, 12, 0x4E, "caller");
  env.screen().set_cursor_shape(platform::kCursorBlock);
  int16_t res = 0;
  pick("*.*", {k::Enter}, &res);
  EXPECT_EQ(env.text(1, 12, 6), "caller");
  EXPECT_EQ(env.row(8).substr(0, 6), "      ");
  EXPECT_EQ(env.screen().cursor_shape(), platform::kCursorBlock);
}

}  // namespace
