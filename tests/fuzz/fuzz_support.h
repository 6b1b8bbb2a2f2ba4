// What fuzz targets that work with files share: a working folder of their own inside the
// folder they are started in (scripts/fuzz.sh starts each in its scratch folder; give the
// corpus as an absolute path), removed when the target ends; a file system that does not
// sync, since an input's files need not outlive a power loss; the test backends.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/files/file_system.h"
#include "platform/platform.h"
#include "platform/terminal/keyboard.h"

namespace fuzz_detail {
inline std::string& workdir() {
  static std::string dir;
  return dir;
}
inline void remove_workdir() {
  std::error_code ec;
  if (!workdir().empty()) std::filesystem::remove_all(workdir(), ec);
}
class NoSyncFileSystem : public platform::RealFileSystem {
 public:
  int fsync(int) override { return 0; }
};
}  // namespace fuzz_detail

// Enters ./qvn-fuzz-XXXXXX, made here; called from LLVMFuzzerInitialize.
inline void fuzz_enter_workdir() {
  char tmpl[] = "qvn-fuzz-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  fuzz_detail::workdir() = (std::filesystem::current_path() / tmpl).string();
  std::atexit(fuzz_detail::remove_workdir);
  if (chdir(tmpl) != 0) std::abort();
}

inline void fuzz_write(const char* name, const uint8_t* data, size_t size) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Files written through the suite's file layer are not synced.
inline void fuzz_without_sync() {
  platform::set_file_system(std::make_unique<fuzz_detail::NoSyncFileSystem>());
}

// Test backends with a keyboard that answers every wait for a key, files without sync.
inline void fuzz_backends() {
  platform::init_test();
  fuzz_without_sync();
  auto kb = std::make_unique<platform::ScriptedKeyboard>();
  for (int i = 0; i < 64; ++i) kb->keys({platform::key::Enter});
  platform::set_keyboard(std::move(kb));
}
