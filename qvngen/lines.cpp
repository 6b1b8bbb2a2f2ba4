// Whole-line sort and literal search on files. The sort holds the file once in memory with
// one small entry per line (an 8-byte big-endian prefix makes most comparisons one integer
// compare); the search streams the file in blocks and so needs little memory at any size.
#include "qvngen/lines.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/files/files.h"

namespace lines {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr size_t kWriteBlock = 1 << 20;
constexpr size_t kReadBlock = 1 << 20;

int read_all(int fd, char* p, size_t n, size_t& got) { return platform::read_fully(fd, p, n, got); }

// Lines written with CR LF through one block buffer; the first error is kept.
class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd), buf_(kWriteBlock) {}
  void line(const char* p, size_t n) {
    put(p, n);
    put("\r\n", 2);
  }
  // Bytes that are already whole lines with CR LF; a large block goes out without a copy.
  void block(const char* p, size_t n) {
    if (n < buf_.size() / 2) return put(p, n);
    flush();
    if (!err_) err_ = platform::write_all(fd_, p, n);
  }
  int finish() {
    flush();
    return err_;
  }

 private:
  void put(const char* p, size_t n) {
    while (n > 0) {
      size_t k = std::min(n, buf_.size() - used_);
      std::memcpy(buf_.data() + used_, p, k);
      used_ += k;
      p += k;
      n -= k;
      if (used_ == buf_.size()) flush();
    }
  }
  void flush() {
    if (!err_ && used_ > 0) err_ = platform::write_all(fd_, buf_.data(), used_);
    used_ = 0;
  }
  int fd_;
  std::vector<char> buf_;
  size_t used_ = 0;
  int err_ = 0;
};

// The first CR or LF at or after `from`, or `size`.
size_t line_end(const char* data, size_t from, size_t size) {
  const void* lf = std::memchr(data + from, '\n', size - from);
  size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
  const void* cr = std::memchr(data + from, '\r', end - from);
  return cr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : end;
}

// Where the line after the one ending at `end` begins (CR LF is one line end).
size_t next_line(const char* data, size_t end, size_t size) {
  if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') return end + 2;
  return end + 1;
}

// Calls f(start, length) for every line of data[0, size).
template <class F>
void each_line(const char* data, size_t size, F f) {
  size_t p = 0;
  while (p < size) {
    size_t e = line_end(data, p, size);
    f(data + p, e - p);
    p = next_line(data, e, size);
  }
}

struct Entry {
  uint64_t key;  // the first 8 bytes, big-endian, zero-padded
  const char* p;
  size_t len;
};

uint64_t prefix_key(const char* p, size_t len) {
  unsigned char b[8] = {};
  std::memcpy(b, p, std::min<size_t>(len, 8));
  uint64_t k = 0;
  for (unsigned char c : b) k = (k << 8) | c;
  return k;
}

// Byte order of whole lines; a line that is the start of another comes first. Equal keys
// with a line of 8 bytes or less mean that line is the other's start (zeros pad the key).
bool before(const Entry& a, const Entry& b) {
  if (a.key != b.key) return a.key < b.key;
  if (a.len <= 8 || b.len <= 8) return a.len < b.len;
  int c = std::memcmp(a.p + 8, b.p + 8, std::min(a.len, b.len) - 8);
  return c != 0 ? c < 0 : a.len < b.len;
}

// The sorted lines into a new file beside the database, synced, then renamed over it.
int replace_sorted(platform::ReplacementFile& f, const std::vector<Entry>& v) {
  LineWriter w(f.fd());
  for (const Entry& x : v) w.line(x.p, x.len);
  if (int e = w.finish()) return e;
  return f.commit();
}

// Matching lines of data[0, size) (whole lines only) to the writer. Matching lines that
// follow one another and already end in CR LF are one block of the input, passed on whole: a
// text found on most lines costs little more than copying the file.
void find_in(const char* data, size_t size, const std::string& text, LineWriter& w) {
  size_t run = 0, run_end = 0;  // the block [run, run_end) not yet written
  auto take = [&](size_t start, size_t end) {
    const size_t next = next_line(data, end, size);
    if (next == end + 2) {  // CR LF
      if (run_end != start || run == run_end) {
        w.block(data + run, run_end - run);
        run = start;
      }
      run_end = next;
      return next;
    }
    w.block(data + run, run_end - run);
    run = run_end = 0;
    w.line(data + start, end - start);
    return next;
  };
  size_t pos = 0;  // always the start of a line
  while (pos < size) {
    if (text.empty()) {
      pos = take(pos, line_end(data, pos, size));
      continue;
    }
    const void* hit = ::memmem(data + pos, size - pos, text.data(), text.size());
    if (!hit) break;
    size_t h = static_cast<size_t>(static_cast<const char*>(hit) - data);
    size_t start = pos;
    for (char c : {'\n', '\r'}) {
      const void* b = ::memrchr(data + pos, c, h - pos);
      if (b) start = std::max(start, static_cast<size_t>(static_cast<const char*>(b) - data) + 1);
    }
    pos = take(start, line_end(data, h + text.size(), size));
  }
  w.block(data + run, run_end - run);
}

int sort_in_memory(const std::string& name, bool& reading) {
  // The refusals of the rewrite come before the work: a protected, linked or special file is
  // not read for nothing.
  platform::ReplacementFile f(name);
  if (int e = f.open()) return e;
  int fd;
  reading = true;
  if (int e = platform::open_input(f.target(), fd)) return e;
  struct stat st;
  int e = platform::files().fstat(fd, st);
  if (!e && static_cast<uint64_t>(st.st_size) > platform::kReadLimit) e = platform::kTooBig;
  if (e) {
    platform::files().close(fd);
    return e;
  }
  size_t size = static_cast<size_t>(st.st_size);
  auto data = std::make_unique_for_overwrite<char[]>(size);
  size_t got = 0;
  e = read_all(fd, data.get(), size, got);
  platform::files().close(fd);
  if (e) return e;
  if (got > 0 && data[got - 1] == kCtrlZ) --got;
  reading = false;

  std::vector<Entry> v;
  v.reserve(got / 75 + 2);
  each_line(data.get(), got, [&](const char* p, size_t n) { v.push_back({prefix_key(p, n), p, n}); });
  if (v.size() > 2) std::sort(v.begin() + 1, v.end(), before);
  return replace_sorted(f, v);
}

int find_lines(const std::string& in, const std::string& text, int ofd, const Progress& progress) {
  auto& fs = platform::files();
  int ifd;
  if (int e = platform::open_input(in, ifd)) return e;
  struct stat st {};
  const uint64_t size = fs.fstat(ifd, st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  uint64_t read = 0;
  // No line holds a line end, so such a text matches nothing.
  bool can_match = text.find_first_of("\r\n") == std::string::npos;
  LineWriter w(ofd);
  std::vector<char> buf(kReadBlock);
  size_t filled = 0;
  int e = 0;
  for (;;) {
    if (filled == buf.size()) buf.resize(buf.size() * 2);  // one line longer than the block
    size_t got = 0;
    if ((e = read_all(ifd, buf.data() + filled, buf.size() - filled, got))) break;
    filled += got;
    read += got;
    bool at_end = filled < buf.size();
    size_t cut = filled;
    if (at_end) {
      if (cut > 0 && buf[cut - 1] == kCtrlZ) --cut;
    } else {
      // Only whole lines: up to the last LF, so that a CR LF pair is never split.
      const void* lf = ::memrchr(buf.data(), '\n', filled);
      cut = lf ? static_cast<size_t>(static_cast<const char*>(lf) - buf.data()) + 1 : 0;
    }
    if (can_match) find_in(buf.data(), cut, text, w);
    if (at_end) break;
    if (progress && !progress(read, size)) {
      e = ECANCELED;
      break;
    }
    std::memmove(buf.data(), buf.data() + cut, filled - cut);
    filled -= cut;
  }
  fs.close(ifd);
  int we = w.finish();
  return e ? e : we;
}

}  // namespace

int sort_database(const std::string& name, bool* reading) {
  bool r = false;
  if (!reading) reading = &r;
  *reading = false;
  // A database larger than the memory is reported, not a crash; the file is not touched.
  try {
    return sort_in_memory(name, *reading);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

int find_text(const std::string& in, const std::string& text, int out, const Progress& progress) {
  // A line longer than the memory can hold (a file without line ends) is reported.
  try {
    return find_lines(in, text, out, progress);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

}  // namespace lines
