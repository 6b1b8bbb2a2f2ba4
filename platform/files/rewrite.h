// Rewriting. A new content for a file, written beside it and put in its place whole:
// open(), write through write(), then commit() syncs it, renames it over the file and syncs
// the folder. Without commit() the temporary file is removed; the file is never half written.
// The writer rule: the name is followed through symbolic links and the file they reach is
// replaced (the links stay links); its mode, owner and group are kept. open() refuses, leaving
// everything as it was: a file the user may not write, or with no write permission for anyone
// (EACCES, also for root); a device, FIFO, socket or folder (kNotRegular); a file with other
// hard links (kHardLinked). The temporary file is made with O_EXCL beside the file (never
// through a link), goes on INT, TERM and HUP too, and one left by a crash goes at the next
// rewrite of the same file.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace platform {

class ReplacementFile {
 public:
  explicit ReplacementFile(std::string name);  // resolved by resolve_name
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // `mode`: the permission bits of a new file (an existing one keeps its own).
  int open(mode_t mode = 0644);
  // The permission bits of the result whether the file is new or not (a copy takes its
  // source's); call before open().
  void force_mode(mode_t mode) { forced_mode_ = mode & 07777; }
  int write(const char* p, size_t n);
  int fd() const { return fd_; }  // for writes through write_all
  int commit();
  const std::string& target() const { return target_; }  // the file reached, after open()

 private:
  std::string name_, target_, temp_;
  int fd_ = -1;
  int slot_ = -1;  // in the list of temporary files removed on signals
  int forced_mode_ = -1;
  struct stat old_ {};
  bool exists_ = false;
};
// Writes `data` through a ReplacementFile.
int write_file_atomic(const std::string& name, const std::string& data);
// What a rewrite of `name` would do: 0 when it may go ahead, else the refusal open() gives.
int check_rewrite(const std::string& name);

}  // namespace platform
