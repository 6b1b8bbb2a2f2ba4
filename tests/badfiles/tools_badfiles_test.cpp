// The command-line tools over the hostile corpus: qvndb check, import and export, and the
// band plan file of qvnsim. No crash, no hang; a refusal names the file and stays a few lines
// long whatever the file holds; hostile names are files like any other; FIFOs, sockets,
// folders and devices are refused as inputs, and as outputs written as streams or refused.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "qvndb/qvndb.h"
#include "sim/qvnsim.h"
#include "tests/badfiles/badfiles.h"
#include "tests/support/test_env.h"

namespace {

struct Result {
  int status;
  std::string out, err;
};

Result qvndb_cmd(std::vector<std::string> args) {
  std::ostringstream out, err;
  int rc = qvndb::run(args, out, err);
  return {rc, out.str(), err.str()};
}

Result qvnsim_cmd(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  std::ostringstream out, err;
  int rc = qvnsim_run(static_cast<int>(argv.size()), argv.data(), out, err);
  return {rc, out.str(), err.str()};
}

size_t lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

TEST(BadFilesTools, QvndbChecksAndImportsHostileFiles) {
  for (const badfiles::Content& c : badfiles::contents()) {
    for (bool header : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (header ? " after the header" : ""));
      TestEnv env;
      const std::string bytes = header ? badfiles::with_header(c.bytes) : c.bytes;
      env.write("bad.db", bytes);
      env.write("bad.csv", bytes);
      Result check = qvndb_cmd({"check", "bad.db"});
      Result imp = qvndb_cmd({"import", "bad.csv", "out.db"});
      Result exp = qvndb_cmd({"export", "bad.db", "out.csv"});
      if (imp.status == 0) {
        EXPECT_EQ(env.read("out.db").substr(0, 3), "0\r\n");
      }
      for (const Result* r : {&check, &imp, &exp}) {
        EXPECT_GE(r->status, 0);
        EXPECT_LE(r->status, 2);
        EXPECT_EQ(r->err.find('\x1b'), std::string::npos) << "control bytes reached the terminal";
      }
      if (!header) {
        EXPECT_NE(check.status, 0) << "a file without the header passed the check";
      }
      EXPECT_EQ(env.read("bad.db"), bytes);
    }
  }
}

TEST(BadFilesTools, QvndbTakesHostileNames) {
  for (const std::string& name : badfiles::names()) {
    SCOPED_TRACE(name);
    TestEnv env;
    env.write(name, "0\r\nT0145.500.0N  UNO\r\n");
    EXPECT_EQ(qvndb_cmd({"check", "--", name}).status, 0);
    EXPECT_EQ(qvndb_cmd({"export", "--", name, name + ".csv"}).status, 0);
    EXPECT_EQ(qvndb_cmd({"import", "--", name + ".csv", name + ".out"}).status, 0);
    EXPECT_NE(env.read(name + ".out").find("T0145.500.0N"), std::string::npos);
    EXPECT_FALSE(env.exists("pwned"));
  }
}

// Guards against a band plan of garbage flooding the terminal or passing for a plan.
TEST(BadFilesTools, QvnsimRefusesHostileBandPlansInAFewLines) {
  for (const badfiles::Content& c : badfiles::contents()) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    env.write("plan.txt", c.bytes);
    // A link that cannot be made: a plan that is taken ends there instead of serving.
    Result r = qvnsim_cmd({"qvnsim", "--band", "plan.txt", "--pty", "nodir/com1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_LE(lines(r.err), 25u) << r.err.substr(0, 500);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "control bytes of the file reached the terminal";
    EXPECT_FALSE(env.exists("nodir"));
  }
}

// Guards against a tool blocking on a FIFO, reading a device without end, or replacing a
// special output by a plain file.
TEST(BadFilesTools, SpecialFilesAsInputsAndOutputs) {
  for (const badfiles::Special& sp : badfiles::special_sources()) {
    SCOPED_TRACE(sp.what);
    TestEnv env;
    badfiles::make_special(sp, (env.dir / "sp").string(), env.files);
    const std::string why = sp.make == badfiles::make_folder ? "e` una cartella" : "non e` un file normale";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"import", "sp", "out.db"}, {"export", "sp", "out.csv"}, {"check", "sp"},
             {"log2csv", "sp", "out.csv"}}) {
      Result r = qvndb_cmd(args);
      EXPECT_EQ(r.status, 2) << args[0];
      EXPECT_NE(r.err.find("qvndb: sp: " + why), std::string::npos) << r.err;
    }
    Result p = qvnsim_cmd({"qvnsim", "--pty", (env.dir / "pty").string(), "--band", "sp"});
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find("piano di banda sp: " + why), std::string::npos) << p.err;
    EXPECT_FALSE(env.exists("out.db"));
    EXPECT_FALSE(env.exists("out.csv"));
  }
  // qvnsim's log: a FIFO without a reader is reported at once, not waited on.
  {
    TestEnv env;
    ASSERT_EQ(::mkfifo((env.dir / "log").c_str(), 0644), 0);
    Result p = qvnsim_cmd({"qvnsim", "--pty", (env.dir / "pty").string(), "--log", "log"});
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find("log log: nessuno legge dall'altra parte"), std::string::npos) << p.err;
    EXPECT_EQ(badfiles::kind((env.dir / "log").string()), std::filesystem::file_type::fifo);
  }
  // Outputs: a folder is refused; a device, FIFO (no reader) or socket is a stream that
  // cannot be written here, and stays what it was.
  for (const badfiles::Special& sp : badfiles::special_sources()) {
    SCOPED_TRACE(std::string("output, ") + sp.what);
    TestEnv env;
    env.write("radio.db", "0\r\nT0145.500.0N  A\r\n");
    const std::string path = (env.dir / "out.csv").string();
    badfiles::make_special(sp, path, env.files);
    const auto kind = badfiles::kind(path);
    Result r = qvndb_cmd({"export", "radio.db", "out.csv"});
    if (sp.make != badfiles::make_device) {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find("qvndb: out.csv: "), std::string::npos) << r.err;
    }
    EXPECT_EQ(badfiles::kind(path), kind);
  }
}

}  // namespace
