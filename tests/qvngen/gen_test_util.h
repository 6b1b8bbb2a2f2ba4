// Running qvngen in-process with scripted keys, and remembering every screen it showed
// while it waited for a key (windows it closes again are gone by the time it returns).
#pragma once
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "qvngen/gen.h"
#include "tests/support/test_env.h"

namespace gentest {

namespace key = platform::key;

inline int run_args(std::vector<const char*> args) {
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  return qvngen_run(static_cast<int>(argv.size()), argv.data());
}

inline int run_gen(const char* selector) { return run_args({"qvngen", selector}); }

// Every distinct screen seen at a keyboard look, rows joined with '\n'.
class ScreenLog {
 public:
  explicit ScreenLog(const TestEnv& env) {
    platform::set_key_pump([this, &env] {
      uint64_t g = env.screen().generation();
      if (g == last_) return;
      last_ = g;
      screens_.push_back(env.rows(1, 25));
    });
  }
  ~ScreenLog() { platform::set_key_pump(nullptr); }
  ScreenLog(const ScreenLog&) = delete;
  ScreenLog& operator=(const ScreenLog&) = delete;

  // Rows are kept without their trailing blanks, so those of `text` are not looked for.
  bool saw(const std::string& text) const { return !screen_with(text).empty(); }
  // The first screen showing `text`, or an empty string.
  std::string screen_with(std::string text) const {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    for (const auto& s : screens_)
      if (s.find(text) != std::string::npos) return s;
    return {};
  }

 private:
  std::vector<std::string> screens_;
  uint64_t last_ = UINT64_MAX;
};

// A record as the entry form writes it: command string, two blanks, 59-character comment.
inline std::string record(const std::string& cmd, const std::string& comment) {
  std::string c = comment;
  c.resize(59, ' ');
  return cmd + "  " + c;
}

// Tones of the speaker at `hz` (Beep_Hi is 2000 Hz, Beep_Lo 100 Hz).
inline int tones(const TestEnv& env, int hz) {
  int n = 0;
  for (const auto& e : env.speaker.events) n += e.hz == hz;
  return n;
}

}  // namespace gentest
