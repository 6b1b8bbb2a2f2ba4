// qvnsim's command line, in-process: every way it refuses to start, with its message.
#include "sim/qvnsim.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/version.h"

namespace {

namespace fs = std::filesystem;

// What one in-process call left behind: the value qvnsim_run returned and the text it wrote to
// each of the two streams it was given.
struct Result {
  int status;
  std::string out, err;
};

// Calls qvnsim_run as a main function would be called, with string streams in place of the
// terminal. The arguments are taken by value because the program name is inserted in front and
// argv needs writable characters; the caller's row stays unchanged.
Result run(std::vector<std::string> args) {
  args.insert(args.begin(), "qvnsim");
  std::vector<char*> argv;
  // These pointers lead into the strings held by args, so args must not grow or change from here
  // until qvnsim_run returns. That is why the program name goes in first.
  for (auto& a : args) argv.push_back(a.data());
  // argv ends with a null pointer as in main, but the count passed below is args.size(), which
  // leaves it out.
  argv.push_back(nullptr);
  std::ostringstream out, err;
  int st = qvnsim_run(static_cast<int>(args.size()), argv.data(), out, err);
  return {st, out.str(), err.str()};
}

TEST(QvnsimArgs, BadStartsAreRefusedWithAClearMessage) {
  // Guards against a mistyped option or file being ignored (serving something else than
  // asked), a crash on a missing value, or a message that does not say what is wrong.
  std::string tmpl = (fs::temp_directory_path() / "qvnsimargsXXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so tmpl holds the real folder name only after this call.
  // Without a folder the test stops here, before anything is written.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  fs::path dir = tmpl;
  std::string link = (dir / "rx").string();
  std::ofstream(dir / "plan.txt") << "145.5 N 12000 N\n\n145.6 Q 12000 N\n99 A 9000\n";
  // Serves two rows, as a --pty path already taken by an ordinary file and as a --device that is
  // no serial port. Its text is compared again after the loop.
  std::ofstream(dir / "user.txt") << "not a link";
  fs::create_directory(dir / "sub");
  // Each fragment in says must occur somewhere in the error text; their order is not checked.
  struct Row {
    std::vector<std::string> args;
    std::vector<const char*> says;
  };
  // The folder "no" is never created, so paths below it stand for a missing parent folder, while
  // "absent" is a missing entry in a folder that exists.
  const Row rows[] = {
      {{}, {"--pty PERCORSO oppure --device DISPOSITIVO", "--help"}},
      {{"--pty", link, "--device", (dir / "ttyS0").string()}, {"non vanno insieme"}},
      {{"--pty"}, {"--pty", "manca il valore"}},
      {{"--pty="}, {"--pty", "non vuoto"}},
      {{"--pty", link, "--frobnicate"}, {"opzione sconosciuta: --frobnicate"}},
      {{"--pty", link, "stray"}, {"argomento inatteso: stray"}},
      {{"--pty", link, "--no-pacing=1"}, {"--no-pacing", "non vuole un valore"}},
      {{"--pty", link, "--level", "Q"}, {"livello \"Q\"", "da A a P"}},
      {{"--pty", link, "--level", "AB"}, {"livello \"AB\""}},
      {{"--pty", link, "--fault", "smoke"}, {"guasto \"smoke\"", "silent"}},
      {{"--pty", link, "--band", (dir / "plan.txt").string()},
       {"plan.txt malformato", "riga 3: modo \"Q\"", "riga 4: numero di campi"}},
      {{"--pty", link, "--band", (dir / "absent.txt").string()}, {"absent.txt: file inesistente"}},
      {{"--pty", link, "--band", (dir / "sub").string()}, {"sub: e` una cartella"}},
      {{"--pty", link, "--log", (dir / "no" / "log").string()}, {"log", "cartella inesistente"}},
      {{"--pty", (dir / "user.txt").string()}, {"user.txt esiste e non e` un collegamento"}},
      {{"--pty", (dir / "no" / "rx").string()}, {"collegamento", "cartella inesistente"}},
      {{"--device", (dir / "absent").string()}, {"absent", "file o directory inesistente"}},
      {{"--device", (dir / "user.txt").string()}, {"user.txt", "non e` una porta seriale"}},
      // The short forms, with the value apart or attached.
      {{"-p", link, "-L", "Q"}, {"livello \"Q\""}},
      {{"-p" + link, "-fsmoke"}, {"guasto \"smoke\""}},
      {{"-d", (dir / "absent").string()}, {"absent", "file o directory inesistente"}},
      {{"-p", link, "-b", (dir / "sub").string()}, {"sub: e` una cartella"}},
      {{"-p", link, "-l", (dir / "no" / "log").string()}, {"log", "cartella inesistente"}},
      {{"-p", link, "-z"}, {"opzione sconosciuta: -z"}},
      {{"-p", link, "-nx"}, {"--no-pacing", "non vuole un valore"}},
      {{"-p", link, "-r"}, {"--reply-delay", "manca il valore"}},
      {{"-p", link, "--reply-delay", "1001"}, {"ritardo di risposta \"1001\"", "da 0 a 1000"}},
      {{"-p", link, "-r", "-3"}, {"ritardo di risposta \"-3\""}},
      {{"-p", link, "--reply-delay=2.5"}, {"ritardo di risposta \"2.5\""}},
  };
  for (const Row& r : rows) {
    std::string cmd;
    for (const auto& a : r.args) cmd += " " + a;
    SCOPED_TRACE(cmd);
    Result res = run(r.args);
    EXPECT_EQ(res.status, 2);
    EXPECT_EQ(res.out, "");
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(res.err.rfind("qvnsim: ", 0), 0u) << res.err;
    for (const char* s : r.says) EXPECT_NE(res.err.find(s), std::string::npos) << res.err;
    // A usage error is one line and where to look, never the whole help.
    if (size_t v = res.err.find("Vedi"); v != std::string::npos) {
      // Comparing everything from "Vedi" to the end also proves that nothing follows the hint.
      EXPECT_EQ(res.err.substr(v), "Vedi 'qvnsim --help'.\n");
      // The first newline must sit right before "Vedi", which keeps the message itself to a single
      // line.
      EXPECT_EQ(res.err.find('\n'), v - 1);
    }
  }
  EXPECT_FALSE(fs::exists(link));
  std::ifstream in(dir / "user.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a link");
  fs::remove_all(dir);
}

TEST(QvnsimArgs, HelpDescribesTheInterfaceAndExitsZero) {
  // Guards against --help starting a server or leaving an option undocumented.
  for (const char* h : {"--help", "-h"}) {
    SCOPED_TRACE(h);
    // The help option comes after a complete --pty request, so it has to win over an option
    // already read. Status 0 tells this apart from the 2 that a start refused for a missing folder
    // gives.
    Result res = run({"--pty", "/nonexistent/rx", h});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.err, "");
    for (const char* s : {"-p, --pty", "-d, --device", "-b, --band", "-l, --log", "-L, --level",
                          "-f, --fault", "-r, --reply-delay MS", "-n, --no-pacing", "-V, --version",
                          "silent", "garbage", "noise", "stale", "4800", "\\r", "> <byte>",
                          "FREQ MODO LARGHEZZA_HZ LIVELLO [ON_S OFF_S]", "QVN_COM1"})
      EXPECT_NE(res.out.find(s), std::string::npos) << s;
    // Walks the help line by line: nl - start is the length in bytes without the newline, so
    // "ab\ncd\n" gives 2 and 2. The limit of 79 keeps each line within an 80-column terminal.
    size_t start = 0;
    for (size_t nl; (nl = res.out.find('\n', start)) != std::string::npos; start = nl + 1)
      EXPECT_LE(nl - start, 79u) << res.out.substr(start, nl - start);
  }
}

TEST(QvnsimArgs, VersionPrintsTheSuitesVersionAndServesNothing) {
  // Guards against --version starting a server or printing another version than the suite's.
  for (const char* v : {"--version", "-V"}) {
    SCOPED_TRACE(v);
    Result res = run({"--pty", "/nonexistent/rx", v});
    EXPECT_EQ(res.status, 0);
    // The whole output is compared, so an extra line would fail too. The number comes from
    // qvn::kVersione, so a new version needs no change here.
    EXPECT_EQ(res.out, std::string("qvnsim ") + qvn::kVersione + "\n");
    EXPECT_EQ(res.err, "");
  }
}

}  // namespace
