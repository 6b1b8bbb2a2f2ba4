// Hand-made hostile files, made by the tests themselves: contents no program of the suite
// writes (empty, binary, one 10 MB line, CR-only line ends, NUL bytes, ...) and file names
// that would do harm if they reached a shell. Every path of the suite that opens a file is
// run over them; none may crash, hang, run anything or lose what was in the file.
#pragma once
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/test_files.h"

namespace badfiles {

// A file a program leaves, written out whole or, where it is too long to write out, as its
// size and FNV-1a digest.
struct Expected {
  std::string bytes;
  size_t size = 0;
  uint64_t digest = 0;
  bool whole = true;
};
inline Expected whole(std::string bytes) { return {std::move(bytes)}; }
inline Expected digest(size_t size, uint64_t fnv) { return {{}, size, fnv, false}; }

inline uint64_t fnv1a(const std::string& s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

struct Content {
  const char* what;
  std::string bytes;
  // As a database (after the header "0\r\n"), the file ORDINA leaves: the header, the lines
  // in byte order, CR LF ends.
  Expected sorted;
  // As QVNTMP.DB, what comes before the line manual tuning stores: the lines in byte order.
  Expected kept;
};

// Every byte value, then 64 KB of a fixed pseudo-random stream (the same in every run).
inline std::string binary() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  uint32_t x = 0x2545F491;
  for (int i = 0; i < 65536; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s += static_cast<char>(x & 0xFF);
  }
  return s;
}

inline const std::vector<Content>& contents() {
  using namespace std::string_literals;
  const std::string mb10(10 << 20, '7'), t1000(1000, 'T');
  static const std::vector<Content> all = {
      {"empty", "", whole("0\r\n"), whole("")},
      {"binary", binary(), digest(66307, 13108822370757221021ull), digest(66043, 2787167590787779260ull)},
      {"one 10 MB line without a line end", mb10, whole("0\r\n" + mb10 + "\r\n"), whole(mb10 + "\r\n")},
      {"CR-only line ends", "T0145.500.0N  UNO\rT0430.000.0W  DUE\rT0088.100.0W  TRE\r",
       whole("0\r\nT0088.100.0W  TRE\r\nT0145.500.0N  UNO\r\nT0430.000.0W  DUE\r\n"),
       // one line to a reader of LF ends
       whole("T0145.500.0N  UNO\rT0430.000.0W  DUE\rT0088.100.0W  TRE\r\n")},
      {"NUL bytes", "T0145.5\0\0.0N  UNO\r\n\0\0\0\r\nT0430.000.0W  \0DUE\r\n"s,
       whole("0\r\n\0\0\0\r\nT0145.5\0\0.0N  UNO\r\nT0430.000.0W  \0DUE\r\n"s),
       whole("\0\0\0\r\nT0145.5\0\0.0N  UNO\r\nT0430.000.0W  \0DUE\r\n"s)},
      {"lone LF and CR LF LF", "\n\r\n\n\r\r\n", whole("0\r\n\r\n\r\n\r\n\r\n\r\n"),
       whole("\r\n\r\n\r\n\r\r\n")},
      {"Ctrl-Z end mark only", "\x1a", whole("0\r\n"), whole("\x1a\r\n")},
      {"a 1000-character line", t1000 + "\r\n", whole("0\r\n" + t1000 + "\r\n"), whole(t1000 + "\r\n")},
      {"blanks and tabs", "   \t  \r\n\t\r\n            \r\n",
       whole("0\r\n\t\r\n   \t  \r\n            \r\n"), whole("\t\r\n   \t  \r\n            \r\n")},
      {"escape sequences", "\x1b[2J\x1b[31mROSSO\x1b" "c\x1b]0;titolo\x07\r\n",
       whole("0\r\n\x1b[2J\x1b[31mROSSO\x1b" "c\x1b]0;titolo\x07\r\n"),
       whole("\x1b[2J\x1b[31mROSSO\x1b" "c\x1b]0;titolo\x07\r\n")},
  };
  return all;
}

// A file as `want` says it: whole, or by its size and digest.
inline ::testing::AssertionResult is_file(const std::string& got, const Expected& want) {
  if (want.whole && got == want.bytes) return ::testing::AssertionSuccess();
  if (!want.whole && got.size() == want.size && fnv1a(got) == want.digest)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got.size() << " bytes, digest " << fnv1a(got)
                                       << "; wanted " << (want.whole ? want.bytes.size() : want.size)
                                       << " bytes, digest " << (want.whole ? fnv1a(want.bytes) : want.digest);
}

// A database header, then the hostile content: it passes the header check and reaches the
// record handling.
inline std::string with_header(const std::string& bytes) { return "0\r\n" + bytes; }

// Names that a shell would split, quote, chain, substitute or end; each is a file name Linux
// takes. "pwned" is what a name that ran would create.
inline const std::vector<std::string>& names() {
  static const std::vector<std::string> all = {
      "a b.db", "it's.db", "q\"t.db", "x;touch pwned.db", "$(touch pwned).db",
      "`touch pwned`.db", "new\nline.db", "-rf.db", "&&.db", "|cat.db",
  };
  return all;
}

// Names that are not regular files, for every path that opens a file: a FIFO (an open for
// reading or writing would wait for the other end), a socket, a folder, and a character
// device. No real device is used: the test file system shows a plain file of the name as one.
struct Special {
  const char* what;
  void (*make)(const std::string& path);
};

inline void make_fifo(const std::string& p) { ::mkfifo(p.c_str(), 0644); }
inline void make_socket(const std::string& p) {
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::close(s);
}
inline void make_folder(const std::string& p) { std::filesystem::create_directory(p); }
inline void make_device(const std::string& p) {
  FILE* f = std::fopen(p.c_str(), "wb");
  if (f) std::fclose(f);
}

// As sources and as targets.
inline const std::vector<Special>& special_sources() {
  static const std::vector<Special> all = {
      {"FIFO", make_fifo},
      {"socket", make_socket},
      {"folder", make_folder},
      {"device", make_device},
  };
  return all;
}

// Makes the special file; a "device" is shown as one by `files`.
inline void make_special(const Special& s, const std::string& path, platform::TestFileSystem& files) {
  s.make(path);
  if (s.make == make_device) files.fake_device(std::filesystem::path(path).filename().string());
}

// What a special file of the corpus is now: it must still be what it was made.
inline std::filesystem::file_type kind(const std::string& path) {
  return std::filesystem::symlink_status(path).type();
}

}  // namespace badfiles
