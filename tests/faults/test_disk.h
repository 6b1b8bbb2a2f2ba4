// A full or write-protected disk through the test file system, with the calls of SmallDisk:
// no mount, no namespace. fill() leaves no free byte, free_pages() gives some back,
// read_only() makes every change fail with EROFS.
#pragma once
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/test_files.h"

class TestDisk {
 public:
  TestDisk(const std::filesystem::path& dir, platform::TestFileSystem& files)
      : dir_(dir), files_(files) {}
  bool ok() const { return true; }
  void fill() { files_.set_free_space(0); }
  void free_pages(int pages) { files_.set_free_space(4096LL * pages); }
  void read_only() { files_.read_only(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path dir_;
  platform::TestFileSystem& files_;
};
