// Files as the suite sees them: names were case-blind on the original system, so a name that
// does not exist as spelled is looked up among names that differ only in case. Patterns such
// as "*.db" and "*.*" match the old way ("*.*" matches every name; case is ignored).
// Every access goes through one FileSystem: the real one, or under the test backends one that
// fails chosen calls with a chosen errno (platform/test_files.h).
// Functions return 0 or an errno value.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The calls the suite makes; each returns 0 or an errno value.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const std::string& path, int flags, mode_t mode, int& fd) = 0;
  // One read (got 0 at the end) or one write; EINTR is retried inside.
  virtual int read(int fd, char* p, size_t n, size_t& got) = 0;
  virtual int pread(int fd, char* p, size_t n, off_t at, size_t& got) = 0;
  virtual int write(int fd, const char* p, size_t n, size_t& put) = 0;
  virtual int fstat(int fd, struct stat& st) = 0;
  // `follow`: through symbolic links (stat), else the name itself (lstat).
  virtual int stat(const std::string& path, struct stat& st, bool follow) = 0;
  virtual int read_link(const std::string& path, std::string& target) = 0;
  virtual int fsync(int fd) = 0;
  virtual int truncate(int fd, off_t size) = 0;
  virtual int chmod(int fd, mode_t mode) = 0;
  virtual int chown(int fd, uid_t uid, gid_t gid) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  // Every name in `dir` ("." and ".." left out), in no order.
  virtual int list(const std::string& dir, std::vector<std::string>& names) = 0;
  // access(W_OK): whether this user may write the file.
  virtual int may_write(const std::string& path) = 0;
  virtual int close(int fd) = 0;
};

class RealFileSystem : public FileSystem {
 public:
  int open(const std::string& path, int flags, mode_t mode, int& fd) override;
  int read(int fd, char* p, size_t n, size_t& got) override;
  int pread(int fd, char* p, size_t n, off_t at, size_t& got) override;
  int write(int fd, const char* p, size_t n, size_t& put) override;
  int fstat(int fd, struct stat& st) override;
  int stat(const std::string& path, struct stat& st, bool follow) override;
  int read_link(const std::string& path, std::string& target) override;
  int fsync(int fd) override;
  int truncate(int fd, off_t size) override;
  int chmod(int fd, mode_t mode) override;
  int chown(int fd, uid_t uid, gid_t gid) override;
  int rename(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  int list(const std::string& dir, std::vector<std::string>& names) override;
  int may_write(const std::string& path) override;
  int close(int fd) override;
};

FileSystem& files();
void set_file_system(std::unique_ptr<FileSystem> fs);

// The suite's own refusals, as errno values that no device error shares (so the library's
// device dialogue does not ask about them; errno_text names them).
constexpr int kNotRegular = EMEDIUMTYPE;  // a device, FIFO, socket or folder where a file is meant
constexpr int kTooBig = EOVERFLOW;        // more than a whole-file reader takes
constexpr int kHardLinked = EMLINK;       // a rewrite would split the file's other names off
// What a whole-file reader takes at most: a database of seven million records.
constexpr size_t kReadLimit = size_t{512} << 20;

// The existing spelling of `name` (a path whose last part may differ in case), or `name`.
std::string resolve_name(const std::string& name);
bool file_exists(const std::string& name);  // after resolve_name
// Old-style wildcard match: '*' any run, '?' one character; "*.*" matches everything.
bool dos_match(const std::string& pattern, const std::string& name);

struct DirEntry {
  std::string name;
  bool is_dir;
};
// Entries of `dir` matching `pattern`, sorted by name; hidden dot-files, "." and ".." left out.
int list_dir(const std::string& dir, const std::string& pattern, std::vector<DirEntry>& out);

// Reading. Every reader opens without blocking (a FIFO or a device never hangs it) and takes
// regular files only: kNotRegular otherwise (EISDIR for a folder).
// An open descriptor of `name` (after resolve_name) for reading; close it with files().close.
int open_input(const std::string& name, int& fd);
// The whole file; kTooBig beyond `limit` bytes (checked before loading), ENOMEM when memory
// runs out.
int read_file(const std::string& name, std::string& out, size_t limit = kReadLimit);
// At most the first `n` bytes (a header check).
int read_head(const std::string& name, size_t n, std::string& out);
// A stdio stream over open_input: its reads go through files(). nullptr with `err` set.
std::FILE* open_input_stream(const std::string& name, int& err);
// Reads until `n` bytes or the end; `got` says how many came.
int read_fully(int fd, char* p, size_t n, size_t& got);
// Writes all of [p, p + n) to fd.
int write_all(int fd, const char* p, size_t n);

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

// Appending in place (no temporary file; links and owner stay by themselves). Refused like a
// rewrite: write-protected (EACCES), not a regular file (kNotRegular); a missing file is made.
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

// Writing to a stream: standard output for "-", or a target that is not a regular file (a
// pipe, a terminal, a device, /dev/stdout); true for such a name.
bool is_stream_target(const std::string& name);
// A stream target opened for writing: without blocking (a FIFO with no reader is ENXIO at
// once), then set to blocking writes. Close it with files().close.
int open_stream(const std::string& name, int& fd);
// Writes all of `data` to the stream (open_stream; "-" is standard output).
int write_stream(const std::string& name, const std::string& data);

// The temporary files of rewrites now under way, removed: safe in a signal handler. The real
// backends call it on INT, TERM and HUP; a program without them installs
// remove_temporaries_on_signals() (which then ends by the signal, as the default would).
void remove_temporary_files();
void remove_temporaries_on_signals();

// A private temporary file standing for `name` (a command's result file) in its folder, open
// for reading and writing by this user only. It has no name in the folder (made nameless, or
// given a hidden name with O_EXCL and unnamed at once), so nothing is left of it however the
// program ends, signals and crashes included; `name` itself is never opened, made or removed,
// whatever is there (a link, a FIFO, another file). Close it with files().close.
int open_private_temp(const std::string& name, int& fd);

// The reason of a failed file operation in a few Italian words, for the suite's messages.
std::string errno_text(int err);

// Where an installed copy of a shipped data file ("qvn.hlp", "qvn.CFG", ...) is: beside the
// programs in ../share/quorvan (any install prefix), else in the configured data folder.
// Returns the path of the first that exists, "" when there is none.
std::string installed_data_file(const std::string& name);

}  // namespace platform
