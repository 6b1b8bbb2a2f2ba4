// One test's world: the test backends of the platform layer and a scratch folder as the
// working folder. Construct it first in a test; it puts everything back when it goes (a
// scratch folder that cannot be made fails the test).
#pragma once
#include <filesystem>
#include <string>

#include "platform/clock/clock.h"
#include "platform/process/commands.h"
#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "platform/sound/speaker.h"
#include "platform/files/test_files.h"
#include "tests/support/scratch.h"

struct TestEnv {
  TestEnv();
  ~TestEnv();
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;

  platform::ScriptedKeyboard& keys;
  platform::VirtualClock& clock;
  platform::RecordingSpeaker& speaker;
  platform::NullDisplay& display;
  platform::RecordingRunner& runner;
  platform::TestFileSystem& files;  // chosen calls can be made to fail

 private:
  ScratchDir scratch_;
  std::filesystem::path old_cwd_;

 public:
  const std::filesystem::path& dir;  // the current folder during the test

  platform::Screen& screen() const { return platform::screen(); }
  std::string row(int y) const { return platform::screen().row_text(y); }
  // Rows y1..y2 joined with '\n', each with trailing blanks removed.
  std::string rows(int y1, int y2) const;
  std::string text(int x, int y, int len) const { return platform::screen().text(x, y, len); }
  uint8_t attr(int x, int y) const { return platform::screen().attr_at(x, y); }
  // Files in the folder.
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

};
