// A private working folder and the test backends for fuzz targets that read files by name.
// The folder is entered from LLVMFuzzerInitialize, so give the corpus as an absolute path.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/terminal/keyboard.h"
#include "platform/platform.h"

inline void fuzz_enter_workdir() {
  char tmpl[] = "/tmp/qvn-fuzz-XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
}

inline void fuzz_write(const char* name, const uint8_t* data, size_t size) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Test backends with a keyboard that answers every wait for a key.
inline void fuzz_backends() {
  platform::init_test();
  auto kb = std::make_unique<platform::ScriptedKeyboard>();
  for (int i = 0; i < 64; ++i) kb->keys({platform::key::Enter});
  platform::set_keyboard(std::move(kb));
}
