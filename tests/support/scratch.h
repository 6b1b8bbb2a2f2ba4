// A test's own scratch folder, made fresh under the temporary folder (TMPDIR) with mkdtemp.
// A folder that cannot be made fails the test at once (an exception in its body), never falls
// back to a shared folder; the end removes that folder and nothing else.
#pragma once
#include <filesystem>
#include <string>

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "qvntest");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};
