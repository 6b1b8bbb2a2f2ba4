/*
 * Swaps the platform's backends for test ones and moves the process into a scratch folder for the
 * life of a TestEnv. The setters take ownership of the backends, and the members are plain
 * references to them, good only while the platform keeps those objects.
 */
#include "tests/support/test_env.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace {
// Also resets the platform: keys is the first member, so init_test runs before the other backends
// are installed.
platform::ScriptedKeyboard& make_keys() {
  platform::init_test();
  auto kb = std::make_unique<platform::ScriptedKeyboard>();
  auto& ref = *kb;
  platform::set_keyboard(std::move(kb));
  return ref;
}
template <class T, class Base>
T& install(void (*set)(std::unique_ptr<Base>)) {
  auto p = std::make_unique<T>();
  // Taken before the move, which leaves p null.
  T& ref = *p;
  set(std::move(p));
  return ref;
}
}  // namespace

TestEnv::TestEnv()
    : keys(make_keys()),
      clock(install<platform::VirtualClock, platform::Clock>(platform::set_clock)),
      speaker(install<platform::RecordingSpeaker, platform::Speaker>(platform::set_speaker)),
      display(install<platform::NullDisplay, platform::Display>(platform::set_display)),
      runner(install<platform::RecordingRunner, platform::ProgramRunner>(platform::set_runner)),
      files(install<platform::TestFileSystem, platform::FileSystem>(platform::set_file_system)),
      old_cwd_(std::filesystem::current_path()),
      dir(scratch_.path()) {
  std::filesystem::current_path(dir);
}

TestEnv::~TestEnv() {
  std::error_code ec;
  // The scratch folder is removed after this body, so the process must leave it first.
  std::filesystem::current_path(old_cwd_, ec);
  platform::init_test();
}

std::string TestEnv::rows(int y1, int y2) const {
  std::string out;
  for (int y = y1; y <= y2; ++y) {
    std::string r = row(y);
    while (!r.empty() && r.back() == ' ') r.pop_back();
    // Blank rows still count: "AB", an empty row and "C" give "AB\n\nC".
    if (y > y1) out += '\n';
    out += r;
  }
  return out;
}

void TestEnv::write(const std::string& name, const std::string& content) const {
  std::ofstream(dir / name, std::ios::binary) << content;
}

std::string TestEnv::read(const std::string& name) const {
  std::ifstream in(dir / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TestEnv::exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
