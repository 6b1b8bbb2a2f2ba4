// The scratch folder every test works in.
#include "tests/support/scratch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

TEST(Scratch, AFolderThatCannotBeMadeFailsAndTheEndRemovesOnlyItsOwn) {
  // Guards against a test going on in a shared folder when its own cannot be made, and a
  // clean-up that removes more than the test made.
  ScratchDir outer("qvnscratch");
  std::ofstream(outer / "keep") << "x";
  std::optional<std::string> old;
  if (const char* t = getenv("TMPDIR")) old = t;

  setenv("TMPDIR", (outer / "missing").c_str(), 1);
  EXPECT_THROW(ScratchDir("qvnscratch"), std::runtime_error);
  setenv("TMPDIR", (outer / "keep").c_str(), 1);  // a file, not a folder
  EXPECT_THROW(ScratchDir("qvnscratch"), std::runtime_error);

  setenv("TMPDIR", outer.path().c_str(), 1);
  fs::path made;
  {
    ScratchDir inner("qvnscratch");
    made = inner.path();
    EXPECT_EQ(made.parent_path(), outer.path());
    std::ofstream(inner / "work") << "y";
  }
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(fs::exists(outer / "keep"));
  EXPECT_EQ(std::distance(fs::directory_iterator(outer.path()), fs::directory_iterator()), 1);

  if (old)
    setenv("TMPDIR", old->c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
