// Hand-made hostile files, made by the tests themselves: contents no program of the suite
// writes (empty, binary, one 10 MB line, CR-only line ends, NUL bytes, ...) and file names
// that would do harm if they reached a shell. Every path of the suite that opens a file is
// run over them; none may crash, hang, run anything or lose what was in the file.
#pragma once
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/test_files.h"

namespace badfiles {

struct Content {
  const char* what;
  std::string bytes;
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
  static const std::vector<Content> all = {
      {"empty", ""},
      {"binary", binary()},
      {"one 10 MB line without a line end", std::string(10 << 20, '7')},
      {"CR-only line ends", "T0145.500.0N  UNO\rT0430.000.0W  DUE\rT0088.100.0W  TRE\r"},
      {"NUL bytes", "T0145.5\0\0.0N  UNO\r\n\0\0\0\r\nT0430.000.0W  \0DUE\r\n"s},
      {"lone LF and CR LF LF", "\n\r\n\n\r\r\n"},
      {"Ctrl-Z end mark only", "\x1a"},
      {"a 1000-character line", std::string(1000, 'T') + "\r\n"},
      {"blanks and tabs", "   \t  \r\n\t\r\n            \r\n"},
      {"escape sequences", "\x1b[2J\x1b[31mROSSO\x1b" "c\x1b]0;titolo\x07\r\n"},
  };
  return all;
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
// device. A device to read is a link to /dev/zero (endless bytes); a device to write to is
// never a real one: the test file system shows a plain file of the name as a device.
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
inline void make_device_to_read(const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }

// As sources.
inline const std::vector<Special>& special_sources() {
  static const std::vector<Special> all = {
      {"FIFO", make_fifo},
      {"socket", make_socket},
      {"folder", make_folder},
      {"device", make_device_to_read},
  };
  return all;
}

// As targets; "device" is a plain file that `files` shows as one.
inline void make_special_target(const Special& s, const std::string& path,
                                platform::TestFileSystem& files) {
  if (s.make == make_device_to_read) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) std::fclose(f);
    files.fake_device(std::filesystem::path(path).filename().string());
  } else {
    s.make(path);
  }
}

// What a special file of the corpus is now: it must still be what it was made.
inline std::filesystem::file_type kind(const std::string& path) {
  return std::filesystem::symlink_status(path).type();
}

}  // namespace badfiles
