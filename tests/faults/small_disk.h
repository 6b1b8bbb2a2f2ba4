// A small file system of its own on a test's folder: a tmpfs of a few pages mounted over it,
// in a mount namespace private to the test program (so nothing is left mounted if it dies).
// An ordinary user gets the namespace through a user namespace of its own. Where neither
// works, ok() is false and the test skips. fill() leaves no free page; read_only() remounts
// it read-only, as a write-protected medium: root gets EROFS too.
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& dir, size_t bytes) : dir_(dir), bytes_(bytes) {
    if (!private_mounts()) return;
    std::string opt = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opt.c_str()) != 0) return;
    mounted_ = true;
    std::filesystem::current_path(dir);  // the folder as seen through the mount
  }
  ~SmallDisk() {
    if (!mounted_) return;
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    ::umount2(dir_.c_str(), MNT_DETACH);
    std::filesystem::current_path(dir_, ec);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ok() const { return mounted_; }

  // Takes every free page with a filler file.
  void fill() {
    int fd = ::open((dir_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    char page[4096] = {};
    while (::write(fd, page, sizeof page) > 0) {
    }
    while (::write(fd, page, 1) > 0) {
    }
    ::close(fd);
  }
  // Gives `pages` pages of the filler back: room for some writes, not for all.
  void free_pages(int pages) {
    std::error_code ec;
    auto size = std::filesystem::file_size(dir_ / ".filler", ec);
    if (ec) return;
    size_t keep = size > 4096u * pages ? size - 4096u * pages : 0;
    std::filesystem::resize_file(dir_ / ".filler", keep, ec);
  }

  void read_only() {
    std::string opt = "size=" + std::to_string(bytes_);
    ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, opt.c_str());
  }

  // Names in the folder other than the filler: a failed write must leave no temporary file.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().filename() != ".filler") out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  // A mount namespace of this process's own, once.
  static bool private_mounts() {
    static int state = -1;
    if (state >= 0) return state == 1;
    state = 0;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
      write_file("/proc/self/setgroups", "deny");
      write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    state = 1;
    return true;
  }
  static void write_file(const char* path, const std::string& text) {
    std::ofstream(path) << text;
  }

  std::filesystem::path dir_;
  size_t bytes_;
  bool mounted_ = false;
};
