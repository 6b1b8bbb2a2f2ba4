// qvndb writing its output on a full disk and in a read-only folder (a small tmpfs of the
// test's own): status 2 with a message naming the file, the old output as it was, nothing
// left beside it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "qvndb/qvndb.h"
#include "tests/faults/small_disk.h"
#include "tests/support/test_env.h"

namespace {

using V = std::vector<std::string>;

TEST(QvndbDisk, OutputThatCannotBeWrittenIsReportedAndTheOldOneKept) {
  const std::string db = "0\r\nT0145.500.0N  PONTE\r\nT0430.000.0N  ALTRO\r\n";
  const std::string log = "T0145.500.0N  DATA 5-3-1994  ORA 14:07:09 \r\n";
  struct Case {
    const char* what;
    V args;
    const char* out;
  };
  const Case cases[] = {
      {"import", {"import", "list.csv", "out.db", "--force"}, "out.db"},
      {"export", {"export", "radio.db", "out.csv"}, "out.csv"},
      {"log2csv", {"log2csv", "QVNTMP.TMP", "out.csv"}, "out.csv"},
  };
  for (bool read_only : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (read_only ? ", read-only" : ", full"));
      TestEnv env;
      SmallDisk disk(env.dir, 64 * 1024);
      if (!disk.ok()) GTEST_SKIP() << "no private tmpfs here (needs mount rights or user namespaces)";
      env.write("radio.db", db);
      env.write("QVNTMP.TMP", log);
      std::ostringstream out, err;
      ASSERT_EQ(qvndb::run({"export", "radio.db", "list.csv"}, out, err), 0) << err.str();
      env.write(c.out, "old\r\n");
      if (read_only) disk.read_only();
      else disk.fill();
      V before = disk.names();
      err.str("");
      EXPECT_EQ(qvndb::run(c.args, out, err), 2);
      EXPECT_NE(err.str().find(c.out), std::string::npos) << err.str();
      EXPECT_EQ(env.read(c.out), "old\r\n");
      EXPECT_EQ(disk.names(), before);
    }
  }
}

}  // namespace
