// The library's file copy.
#include "screenlib/file_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "screenlib/library.h"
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
  EXPECT_EQ(fs::status(env.dir / "dst.bin").permissions(), fs::status(env.dir / "big.txt").permissions());

  // Guards against a copy that hangs on a pipe picked from the listing.
  ASSERT_EQ(::mkfifo((env.dir / "pipe").c_str(), 0644), 0);
  EXPECT_EQ(Copy_File("pipe", "y.bin"), 0);
  EXPECT_FALSE(env.exists("y.bin"));

  for (const auto& e : fs::directory_iterator(env.dir))
    EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();
}

TEST_F(CopyFileTest, CopyFileLeavesAReadOnlyDestination) {
  // Guards against a copy replacing a file the user may not write; a file without any write
  // permission counts as protected for root too.
  env.write("src.txt", "new\r\n");
  env.write("ro.txt", "old\r\n");
  fs::permissions(env.dir / "ro.txt", fs::perms::owner_read);
  EXPECT_EQ(Copy_File("src.txt", "ro.txt"), 0);
  EXPECT_EQ(env.read("ro.txt"), "old\r\n");
}

TEST_F(CopyFileTest, TheCopyHasTheSourcesPermissions) {
  // Guards against a private file becoming readable by all through its copy, new or over an
  // existing file.
  env.write("secret.txt", "private\r\n");
  ASSERT_EQ(::chmod((env.dir / "secret.txt").c_str(), 0600), 0);
  env.write("open.txt", "old\r\n");
  ASSERT_EQ(::chmod((env.dir / "open.txt").c_str(), 0644), 0);
  EXPECT_EQ(Copy_File("secret.txt", "new.txt"), 1);
  EXPECT_EQ(Copy_File("secret.txt", "open.txt"), 1);
  for (const char* n : {"new.txt", "open.txt"}) {
    struct stat st;
    ASSERT_EQ(::stat((env.dir / n).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << n;
    EXPECT_EQ(env.read(n), "private\r\n");
  }
}

TEST_F(CopyFileTest, SpecialFilesAsSourceOrDestinationAreRefused) {
  // Guards against a copy hanging on a FIFO, reading a device without end, or replacing a
  // FIFO by a plain file.
  env.write("src.txt", "data\r\n");
  ASSERT_EQ(::mkfifo((env.dir / "pipe").c_str(), 0644), 0);
  env.write("zero", "");
  env.files.fake_device("zero");  // shown as a character device
  EXPECT_EQ(Copy_File("zero", "out.txt"), 0);
  EXPECT_EQ(Copy_File("src.txt", "pipe"), 0);
  EXPECT_EQ(fs::status(env.dir / "pipe").type(), fs::file_type::fifo);
  EXPECT_FALSE(env.exists("out.txt"));
}

}  // namespace
