// The in-process sort and search on files: line ends of every kind, the header kept first,
// nothing cut or lost, results written with CR LF.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qvngen/lines.h"
#include "tests/support/test_env.h"

namespace {

// The search into a file of the given name (created or emptied).
int find_to(const std::string& in, const std::string& text, const std::string& out) {
  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int e = lines::find_text(in, text, fd);
  ::close(fd);
  return e;
}

struct SortCase {
  const char* what;
  std::string in;
  std::string out;
};

}  // namespace

// A sort that moved the header, split or merged lines, or dropped a last line without its
// end would damage the database.
TEST(LinesSort, WholeLinesInByteOrderHeaderFirst) {
  const SortCase cases[] = {
      {"records entered 430 then 145", "0\r\nT0430.000.0N  B\r\nT0145.000.0N  A\r\n",
       "0\r\nT0145.000.0N  A\r\nT0430.000.0N  B\r\n"},
      {"R records before T records", "0\r\nT0100.000.0A\r\nR0900.000.0A\r\nR0100.000.0A\r\n",
       "0\r\nR0100.000.0A\r\nR0900.000.0A\r\nT0100.000.0A\r\n"},
      {"plain LF and a lone CR are line ends", "0\nT2\rT1\r\n", "0\r\nT1\r\nT2\r\n"},
      {"a last line without its end is kept", "0\r\nT2\r\nT1", "0\r\nT1\r\nT2\r\n"},
      {"a final Ctrl-Z is the end mark", "0\r\nT2\r\nT1\r\n\x1a", "0\r\nT1\r\nT2\r\n"},
      {"a line that starts another comes first", "0\r\nT0145.5\r\nT0145\r\nT01\r\n",
       "0\r\nT01\r\nT0145\r\nT0145.5\r\n"},
      {"bytes above 127 sort after ASCII", "0\r\nT\x82\r\nTz\r\n", "0\r\nTz\r\nT\x82\r\n"},
      {"an empty line stays behind the header", "0\r\nT1\r\n\r\n", "0\r\n\r\nT1\r\n"},
      {"a header alone", "0\r\n", "0\r\n"},
      {"lines longer than 79 characters are not cut",
       "0\r\n" + std::string(200, 'T') + "\r\nR\r\n", "0\r\nR\r\n" + std::string(200, 'T') + "\r\n"},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    env.write("base.db", c.in);
    ASSERT_EQ(lines::sort_database("base.db"), 0);
    EXPECT_EQ(env.read("base.db"), c.out);
  }
}

// The sorted copy replaces the file under its own spelling and keeps its permissions; a
// name typed in another case finds it; nothing temporary is left beside it.
TEST(LinesSort, ReplacesTheFileInPlace) {
  TestEnv env;
  env.write("RADIO.DB", "0\r\nT2\r\nT1\r\n");
  ::chmod((env.dir / "RADIO.DB").c_str(), 0640);
  ASSERT_EQ(lines::sort_database("radio.db"), 0);
  EXPECT_EQ(env.read("RADIO.DB"), "0\r\nT1\r\nT2\r\n");
  EXPECT_FALSE(env.exists("radio.db"));
  struct stat st;
  ASSERT_EQ(::stat((env.dir / "RADIO.DB").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(env.dir)) ++files;
  EXPECT_EQ(files, 1);
}

// A missing file or a folder is an error, not an empty database written in its place.
TEST(LinesSort, FailsWithoutTouchingAnything) {
  TestEnv env;
  EXPECT_NE(lines::sort_database("manca.db"), 0);
  EXPECT_FALSE(env.exists("manca.db"));
  std::filesystem::create_directory(env.dir / "cartella.db");
  EXPECT_NE(lines::sort_database("cartella.db"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(env.dir / "cartella.db"));
}

#if defined(__SANITIZE_ADDRESS__)
#define QVN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVN_ASAN 1
#endif
#endif

namespace {

// Runs `f` in a child whose address space may grow by 64 MB only; its exit status (3 when `f`
// threw).
int with_little_memory(const std::function<int()>& f) {
  pid_t pid = ::fork();
  if (pid == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (64 << 20);
    struct rlimit rl = {limit, limit};
    ::setrlimit(RLIMIT_AS, &rl);
    int result = 3;  // an exception must not reach the test body of a forked copy
    try {
      result = f();
    } catch (...) {
    }
    ::_exit(result);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// A database or a line larger than the memory must be reported as a failure, the database
// left as it was, and the program not ended.
TEST(LinesSort, TooBigForTheMemoryIsReported) {
#ifdef QVN_ASAN
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  TestEnv env;
  env.write("big.db", "0\r\nT0145.500.0N  PONTE\r\n");
  const auto size = static_cast<std::uintmax_t>(256) << 20;  // sparse: no disk is used
  std::filesystem::resize_file(env.dir / "big.db", size);
  EXPECT_EQ(with_little_memory([] { return lines::sort_database("big.db") == ENOMEM ? 0 : 1; }), 0);
  EXPECT_EQ(std::filesystem::file_size(env.dir / "big.db"), size);
  EXPECT_EQ(env.read("big.db").substr(0, 3), "0\r\n");
  EXPECT_EQ(with_little_memory([] {
              return find_to("big.db", "PONTE", "d$$$.txt") == ENOMEM ? 0 : 1;
            }),
            0);
}

namespace {

struct FindCase {
  const char* what;
  std::string in;
  std::string text;
  std::string out;
};

}  // namespace

// A search that lost lines at block edges, matched across line ends or took the text as a
// pattern would show the wrong records.
TEST(LinesFind, LinesHoldingTheTextLiterally) {
  const std::string longline = "T" + std::string(3 << 20, 'x') + "AGO";
  const FindCase cases[] = {
      {"zero finds the header and every record with a zero",
       "0\r\nT0145.500.0N  A\r\nR1234.567.8W  B\r\n", "0", "0\r\nT0145.500.0N  A\r\n"},
      {"a text found nowhere gives an empty result", "0\r\nT0145.500.0N  A\r\n", "ZZZ", ""},
      {"several hits on one line give the line once", "0\r\nPONTE PONTE\r\nX\r\n", "PONTE",
       "PONTE PONTE\r\n"},
      {"no pattern language", "0\r\nA.B\r\nAxB\r\n[ab]\r\n", ".", "A.B\r\n"},
      {"brackets are characters", "0\r\nA.B\r\nb\r\n[ab]\r\n", "[ab]", "[ab]\r\n"},
      {"shell syntax is text", "0\r\nT  $(touch pwned)\r\nT  x\r\n", "$(touch pwned)",
       "T  $(touch pwned)\r\n"},
      {"case matters", "0\r\nponte\r\nPONTE\r\n", "PONTE", "PONTE\r\n"},
      {"LF and lone CR line ends", "0\nab\rcb\r\nd\n", "b", "ab\r\ncb\r\n"},
      {"a last line without its end", "0\r\nT1\r\nT2", "2", "T2\r\n"},
      {"the empty text matches every line", "0\r\nA\r\n\r\nB", "", "0\r\nA\r\n\r\nB\r\n"},
      {"a line longer than the read block", "0\r\n" + longline + "\r\nAGO\r\n", "AGO",
       longline + "\r\nAGO\r\n"},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    env.write("base.db", c.in);
    ASSERT_EQ(find_to("base.db", c.text, "d$$$.txt"), 0);
    EXPECT_EQ(env.read("d$$$.txt"), c.out);
    EXPECT_FALSE(env.exists("pwned"));
  }
}

// Blocks are cut at line ends only: a CR LF pair on a block edge is one line end, and every
// line of a file several blocks long is seen once.
TEST(LinesFind, ManyBlocks) {
  TestEnv env;
  std::string in = "0\r\n", want;
  for (int i = 0; i < 60000; ++i) {
    std::string l = "T" + std::to_string(i) + std::string(30, i % 7 == 0 ? 'k' : '.');
    in += l + "\r\n";
    if (i % 7 == 0) want += l + "\r\n";
  }
  env.write("base.db", in);
  ASSERT_EQ(find_to("base.db", "k", "out.txt"), 0);
  EXPECT_EQ(env.read("out.txt"), want);
}

// A search of a large database must tell how far it has read (else it looks hung) and stop
// when told to, keeping only what it found before.
TEST(LinesFind, ProgressIsToldAndCanStopTheSearch) {
  TestEnv env;
  std::string in = "0\r\n";
  const std::string line = "T0145.500.0N  PONTE" + std::string(54, ' ') + "\r\n";  // 75 bytes
  while (in.size() < (5u << 20)) in += line;  // five read blocks and a little more
  env.write("base.db", in);
  std::vector<std::pair<uint64_t, uint64_t>> told;
  const int fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(lines::find_text("base.db", "PONTE", fd,
                             [&](uint64_t read, uint64_t size) {
                               told.push_back({read, size});
                               return true;
                             }),
            0);
  ::close(fd);
  ASSERT_GE(told.size(), 4u);
  for (size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].second, in.size());
    EXPECT_LE(told[i].first, in.size());
    if (i > 0) {
      EXPECT_GT(told[i].first, told[i - 1].first);
    }
  }

  // Stopped after the second block: ECANCELED, and the lines found are those before it.
  const int stop = ::open("stop.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(stop, 0);
  int calls = 0;
  EXPECT_EQ(lines::find_text("base.db", "PONTE", stop, [&](uint64_t, uint64_t) { return ++calls < 2; }),
            ECANCELED);
  ::close(stop);
  const std::string found = env.read("stop.txt");
  EXPECT_GT(found.size(), 0u);
  EXPECT_LT(found.size(), in.size() / 2);
  EXPECT_EQ(found.size() % line.size(), 0u);  // whole lines only
}
