// The library's file copy.
#include "screenlib/file_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "screenlib/video.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

struct CopyFileTest : ::testing::Test {
  TestEnv env;
  CopyFileTest() { Reset_Library(); }
};

TEST_F(CopyFileTest, CopyFileTable) {
  // Guards against a copy that changes bytes or reports success without a copy.
  std::string bin("a\0b\r\n\x1a\xff", 7);
  env.write("src.bin", bin);
  EXPECT_EQ(Copy_File("src.bin", "dst.bin"), 1);
  EXPECT_EQ(env.read("dst.bin"), bin);
  EXPECT_EQ(Copy_File("SRC.BIN", "dst2.bin"), 1) << "source found whatever its case";
  EXPECT_EQ(Copy_File("missing", "dst3.bin"), 0);
  EXPECT_FALSE(env.exists("dst3.bin"));
  EXPECT_EQ(Copy_File("src.bin", "nofolder/dst.bin"), 0);
  fs::create_directory(env.dir / "adir");
  EXPECT_EQ(Copy_File("src.bin", "adir"), 0) << "a folder is not overwritten";
  EXPECT_EQ(Copy_File("adir", "x.bin"), 0);

  std::string big;
  for (int i = 0; big.size() < 300000; ++i) big += std::to_string(i) + "\r\n";
  env.write("big.txt", big);
  EXPECT_EQ(Copy_File("big.txt", "dst.bin"), 1) << "many blocks over an existing file";
  EXPECT_EQ(env.read("dst.bin"), big);
  EXPECT_EQ(fs::status(env.dir / "dst.bin").permissions(), fs::status(env.dir / "src.bin").permissions());

  // Guards against a copy that hangs on a pipe picked from the listing.
  ASSERT_EQ(::mkfifo((env.dir / "pipe").c_str(), 0644), 0);
  EXPECT_EQ(Copy_File("pipe", "y.bin"), 0);
  EXPECT_FALSE(env.exists("y.bin"));

  for (const auto& e : fs::directory_iterator(env.dir))
    EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();
}

TEST_F(CopyFileTest, CopyFileLeavesAReadOnlyDestination) {
  // Guards against a copy replacing a file the user may not write (truncating it would fail).
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  env.write("src.txt", "new\r\n");
  env.write("ro.txt", "old\r\n");
  fs::permissions(env.dir / "ro.txt", fs::perms::owner_read);
  EXPECT_EQ(Copy_File("src.txt", "ro.txt"), 0);
  EXPECT_EQ(env.read("ro.txt"), "old\r\n");
}

}  // namespace
