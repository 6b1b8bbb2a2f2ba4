// Appending in place (no temporary file; links and owner stay by themselves). Refused like a
// rewrite: write-protected (EACCES), not a regular file (kNotRegular). A missing file is made,
// and its folder synced then, so the new file outlives a power loss from its first line.
#pragma once
#include <sys/types.h>

#include <string>

namespace platform {

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  int open(const std::string& name, mode_t mode = 0644);
  int fd() const { return fd_; }
  // Appends and syncs; on failure no part of `data` stays.
  int append(const std::string& data);
  int close();

 private:
  int fd_ = -1;
};
// Opens, appends and closes.
int append_file(const std::string& name, const std::string& data);

}  // namespace platform
