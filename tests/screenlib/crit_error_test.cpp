// The device-error dialogue and the retry wrapper of file operations.
#include "screenlib/crit_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "platform/platform.h"
#include "screenlib/file_copy.h"
#include "screenlib/frames.h"
#include "screenlib/library.h"
#include "screenlib/video.h"
#include "tests/support/test_env.h"

namespace k = platform::key;

namespace {

// Hands out scripted keys and notes, at every read, which choice is highlighted on row 25.
struct WatchingKeyboard : platform::Keyboard {
  std::deque<uint16_t> script;
  std::vector<int> highlighted;  // choice 0-2 in Reverse at each read, -1 for none
  std::vector<std::string> rows;
  bool key_waiting() override { return !script.empty(); }
  uint16_t read_key() override {
    int h = -1;
    for (int c = 0; c < 3; ++c)
      if (platform::screen().attr_at(39 + 15 * c, 25) == Reverse) h = c;
    highlighted.push_back(h);
    rows.push_back(platform::screen().row_text(25));
    if (script.empty()) throw platform::ScriptExhausted("dialogue waits for a key");
    uint16_t code = script.front();
    script.pop_front();
    return code;
  }
};

struct CritTest : ::testing::Test {
  TestEnv env;
  WatchingKeyboard* kb = nullptr;
  CritTest() {
    Reset_Library();
    Calibrate_Delay();
    Install_Crit_Error();
    auto p = std::make_unique<WatchingKeyboard>();
    kb = p.get();
    platform::set_keyboard(std::move(p));
  }
  void keys(std::initializer_list<uint16_t> codes) { kb->script.assign(codes); }
};

TEST_F(CritTest, WriteErrorShowsDialogueAndRestoresEverything) {
  // Guards against a dialogue that cannot reach "Ignore error", or that leaves its line,
  // a hidden cursor or its own key behind.
  F_Write(1, 25, 0x4E, "caller's line");
  env.screen().set_cursor_shape(platform::kCursorBlock);
  CurKey = 42;
  keys({k::Right, k::Right, k::Right, k::Enter});
  int calls = 0;
  int err = Crit_Retry(CritOp::Write, [&] {
    ++calls;
    return EROFS;
  });
  EXPECT_EQ(err, EROFS) << "Ignore lets the caller see the failure";
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CritOperation, 3);
  EXPECT_EQ(kb->highlighted, (std::vector<int>{0, 1, 2, 2}));
  const std::string& row = kb->rows[0];
  EXPECT_EQ(row.substr(0, 28), "Diskette is write-protected:");
  EXPECT_EQ(env.text(1, 25, 13), "caller's line");
  EXPECT_EQ(env.attr(1, 25), 0x4E);
  EXPECT_EQ(env.screen().cursor_shape(), platform::kCursorBlock);
  EXPECT_EQ(CurKey, 42);
  std::vector<int> tones;
  for (const auto& e : env.speaker.events)
    if (e.hz > 0) tones.push_back(e.hz);
  EXPECT_EQ(tones.size(), 12u);
  EXPECT_EQ(tones[0], 100);
  EXPECT_EQ(tones[1], 2000);
}

TEST_F(CritTest, ChoicesSitInTheirColumns) {
  // Guards against choices drawn where the highlight does not find them.
  keys({});
  EXPECT_THROW(Critical_Error_Handler(Crit::WriteFault), platform::ScriptExhausted);
  EXPECT_EQ(env.text(1, 25, 12), "Write fault:");
  EXPECT_EQ(env.text(39, 25, 9), "Try again");
  EXPECT_EQ(env.text(54, 25, 11), "Exit to DOS");
  EXPECT_EQ(env.text(69, 25, 12), "Ignore error");
  EXPECT_EQ(env.attr(1, 25), VidHigh);
  EXPECT_EQ(env.attr(39, 25), Reverse);
  EXPECT_FALSE(env.screen().cursor_visible());
}

TEST_F(CritTest, KeysTable) {
  // Guards against letters confirming on their own, or Retry not running the operation again.
  struct Row {
    const char* name;
    std::vector<uint16_t> keys;
    int answer;  // 1 retried and succeeded, 2 program ended, 3 ignored
  } rows[] = {
      {"enter retries", {k::Enter}, 1},
      {"left from the first choice stays", {k::Left, k::Enter}, 1},
      {"c selects ignore", {'c', k::Enter}, 3},
      {"t goes back to try again", {'C', 't', k::Enter}, 1},
      {"q selects exit", {'q', k::Enter}, 2},
      {"other keys do nothing", {k::Right, 'x', k::Up, k::Enter}, 2},
      {"right then left", {k::Right, k::Right, k::Left, k::Enter}, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    kb->script.assign(r.keys.begin(), r.keys.end());
    int calls = 0;
    auto op = [&] { return ++calls == 1 ? EIO : 0; };
    if (r.answer == 2) {
      try {
        Crit_Retry(CritOp::Read, op);
        ADD_FAILURE() << "the program did not end";
      } catch (const platform::ProgramExit& e) {
        EXPECT_EQ(e.code, 1);
      }
    } else {
      int err = Crit_Retry(CritOp::Read, op);
      EXPECT_EQ(err, r.answer == 1 ? 0 : EIO);
      EXPECT_EQ(calls, r.answer == 1 ? 2 : 1);
    }
    EXPECT_EQ(CritOperation, r.answer);
    EXPECT_TRUE(kb->script.empty());
  }
}

TEST_F(CritTest, PrinterErrorStopsPrintInsteadOfEnding) {
  // Guards against "Stop Print" ending the program instead of failing the print call.
  keys({'t', k::Right, k::Enter});
  EXPECT_EQ(Critical_Error_Handler(Crit::PrinterOffLine), Crit_Fail);
  EXPECT_EQ(AbortPrint, 1);
  EXPECT_EQ(CritOperation, 2);
  EXPECT_EQ(kb->rows[0].substr(0, 17), "Printer off-line:");
  EXPECT_NE(kb->rows[0].find("Stop Print"), std::string::npos);
  keys({'c', k::Enter});
  EXPECT_EQ(Critical_Error_Handler(Crit::PrinterOffLine), Crit_Fail);
  EXPECT_EQ(CritOperation, 3);
}

TEST_F(CritTest, CausesByErrno) {
  // Guards against a device failure shown with a misleading cause.
  struct Row {
    int err;
    CritOp op;
    bool device;
    const char* cause;
  } rows[] = {
      {EROFS, CritOp::Write, true, "Diskette is write-protected:"},
      {EACCES, CritOp::Create, true, "Diskette is write-protected:"},
      {EACCES, CritOp::Open, false, nullptr},
      {ENOSPC, CritOp::Write, true, "Write fault:"},
      {EIO, CritOp::Write, true, "Write fault:"},
      {EIO, CritOp::Read, true, "Read fault:"},
      {ENXIO, CritOp::Open, true, "Drive not ready:"},
      {ENODEV, CritOp::Read, true, "Drive not ready:"},
      {EBUSY, CritOp::Delete, true, "General failure:"},
      {ENOENT, CritOp::Open, false, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.err);
    EXPECT_EQ(Crit_Is_Device_Error(r.err, r.op), r.device);
    if (!r.device) continue;
    keys({'c', k::Enter});
    EXPECT_EQ(Crit_Retry(r.op, [&] { return r.err; }), r.err);
    EXPECT_EQ(kb->rows.back().substr(0, std::strlen(r.cause)), r.cause);
  }
  keys({k::Enter});
  Critical_Error_Handler(13);
  EXPECT_EQ(kb->rows.back().substr(0, 16), "General failure:") << "codes above 12";
}

TEST_F(CritTest, NoDialogueBeforeInstallOrForOrdinaryErrors) {
  // Guards against a prompt for a missing file, or before the program asked for prompts.
  keys({});
  EXPECT_EQ(Crit_Retry(CritOp::Open, [] { return ENOENT; }), ENOENT);
  CritInstalled = 0;
  EXPECT_EQ(Crit_Retry(CritOp::Write, [] { return EROFS; }), EROFS);
  EXPECT_TRUE(kb->rows.empty());
}

// A folder this process may not create files in: a read-only one of its own, or, for root
// (who writes everywhere), sysfs, which refuses new files to everyone. "" when there is none.
std::string read_only_folder(const TestEnv& env) {
  if (geteuid() != 0) {
    std::filesystem::create_directory(env.dir / "ro");
    ::chmod((env.dir / "ro").c_str(), 0555);
    return (env.dir / "ro").string();
  }
  int fd = ::open("/sys/qvn-probe", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    ::unlink("/sys/qvn-probe");
    return "";
  }
  return errno == EACCES || errno == EROFS ? "/sys" : "";
}

TEST_F(CritTest, CopyIntoReadOnlyFolderShowsDialogue) {
  // Guards against a copy into a write-protected folder failing without the prompt.
  const std::string ro = read_only_folder(env);
  if (ro.empty()) GTEST_SKIP() << "no folder here refuses new files";
  env.write("src.txt", "data\r\n");
  F_Write(1, 25, 0x4E, "caller's line");
  env.screen().set_cursor_shape(platform::kCursorBlock);
  CurKey = 42;
  keys({k::Right, k::Right, k::Right, k::Enter});
  EXPECT_EQ(Copy_File("src.txt", (ro + "/dst.txt").c_str()), 0);
  if (geteuid() != 0) ::chmod(ro.c_str(), 0755);
  ASSERT_FALSE(kb->rows.empty());
  EXPECT_EQ(kb->rows[0].substr(0, 28), "Diskette is write-protected:");
  EXPECT_EQ(kb->highlighted, (std::vector<int>{0, 1, 2, 2})) << "Right x3 stays on Ignore";
  EXPECT_FALSE(std::filesystem::exists(ro + "/dst.txt"));
  EXPECT_EQ(env.text(1, 25, 13), "caller's line");
  EXPECT_EQ(env.screen().cursor_shape(), platform::kCursorBlock);
  EXPECT_EQ(CurKey, 42);
}

TEST_F(CritTest, StepOfACopyChoosesTheCause) {
  // Guards against a failed read of a two-file operation reported as a write fault.
  keys({'c', k::Enter, 'c', k::Enter});
  EXPECT_EQ(Crit_Retry([](CritOp& op) {
              op = CritOp::Read;
              return EIO;
            }),
            EIO);
  EXPECT_EQ(kb->rows.back().substr(0, 11), "Read fault:");
  EXPECT_EQ(Crit_Retry([](CritOp& op) {
              op = CritOp::Write;
              return EIO;
            }),
            EIO);
  EXPECT_EQ(kb->rows.back().substr(0, 12), "Write fault:");
}

}  // namespace
