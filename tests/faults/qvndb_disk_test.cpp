// qvndb writing its output on a full disk, on a read-only medium and on a device error, and
// reading an input that fails, through the test file system: status 2 with a message naming
// the file and the cause, the old output as it was, nothing left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "qvndb/qvndb.h"
#include "tests/support/test_env.h"

namespace {

using V = std::vector<std::string>;
using platform::FileOp;

// Sorted because directory_iterator gives no fixed order; two listings of the same folder then
// compare equal.
V names(const TestEnv& env) {
  V out;
  for (const auto& e : std::filesystem::directory_iterator(env.dir))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(QvndbDisk, OutputThatCannotBeWrittenIsReportedAndTheOldOneKept) {
  const std::string db = "0\r\nT0145.500.0N  PONTE\r\nT0430.000.0N  ALTRO\r\n";
  const std::string log = "T0145.500.0N  DATA 5-3-1994  ORA 14:07:09 \r\n";
  struct Case {
    const char* what;
    V args;
    const char* out;
  };
  // In each row `out` must be the file that `args` writes: it is filled beforehand, made to fail,
  // and looked for in the message.
  const Case cases[] = {
      {"import", {"import", "list.csv", "out.db", "--force"}, "out.db"},
      {"export", {"export", "radio.db", "out.csv", "--force"}, "out.csv"},
      {"log2csv", {"log2csv", "QVNTMP.TMP", "out.csv", "-f"}, "out.csv"},
  };
  struct Fault {
    const char* what;
    FileOp op;
    int err;
    const char* text;
  };
  // The three faults hit different steps of the output: creating it, writing its bytes and syncing
  // it.
  const Fault faults[] = {
      {"full", FileOp::Write, ENOSPC, "non posso scrivere: disco pieno"},
      {"read-only", FileOp::Create, EROFS, "non posso scrivere: file system in sola lettura"},
      {"device error", FileOp::Sync, EIO, "non posso scrivere: errore di lettura o scrittura"},
  };
  for (const Fault& f : faults) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + f.what);
      TestEnv env;
      env.write("radio.db", db);
      env.write("QVNTMP.TMP", log);
      std::ostringstream out, err;
      // Makes list.csv, the input of the import case, so it has to run before the fault is set.
      ASSERT_EQ(qvndb::run({"export", "radio.db", "list.csv"}, out, err), 0) << err.str();
      env.write(c.out, "old\r\n");
      // Taken once the old output is in place, so a temporary file left by the failed run shows up
      // as an extra name.
      V before = names(env);
      env.files.fail(f.op, f.err, c.out);
      // Drops whatever the export above reported, leaving only the failing run's text to search.
      err.str("");
      EXPECT_EQ(qvndb::run(c.args, out, err), 2);
      // For "full" with "import" this looks for "qvndb: out.db: non posso scrivere: disco pieno".
      EXPECT_NE(err.str().find(std::string("qvndb: ") + c.out + ": " + f.text), std::string::npos)
          << err.str();
      EXPECT_EQ(env.read(c.out), "old\r\n");
      EXPECT_EQ(names(env), before);
    }
  }
}

TEST(QvndbDisk, AnInputThatFailsToReadIsReportedAndNothingIsWritten) {
  TestEnv env;
  env.write("list.csv", "Name,Frequency,Mode\r\nA,145.5,FM\r\n");
  env.files.fail(FileOp::Read, EIO, "list.csv");
  std::ostringstream out, err;
  EXPECT_EQ(qvndb::run({"import", "list.csv", "out.db"}, out, err), 2);
  // The same EIO as the "device error" row, but on the input: the cause follows the file name
  // without "non posso scrivere".
  EXPECT_NE(err.str().find("qvndb: list.csv: errore di lettura o scrittura"), std::string::npos)
      << err.str();
  // out.db was not there before the run, so finding it would mean the import created it despite
  // the failed read.
  EXPECT_FALSE(env.exists("out.db"));
}

}  // namespace
