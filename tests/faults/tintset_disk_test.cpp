// TINTSET saving its colour file on a full disk and on a read-only medium (the test file
// system): the device-error dialogue with its cause; "Ignore error" ends with the
// program's alarm, "Exit to DOS" ends at once; the old file keeps its 13 bytes either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "platform/platform.h"
#include "tests/faults/test_disk.h"
#include "tests/support/test_env.h"
#include "tintset/tintset.h"

namespace {

namespace key = platform::key;
using V = std::vector<std::string>;

const std::string kRecord = {0x1F, 0x1E, 0x4F, 0x00, 0x10, 0x20, 0x30,
                             0x40, 0x50, 0x60, 0x70, 0x7F, 0x10};

TEST(TintsetDisk, FailedSaveShowsTheDialogueAndKeepsTheOldColours) {
  struct Case {
    const char* what;
    bool read_only;
    std::vector<uint16_t> answer;  // in the dialogue
    const char* cause;
    int code;
    bool alarm;
  };
  const Case cases[] = {
      {"full, Ignore", false, {key::Right, key::Right, key::Enter}, "Write fault:", 0, true},
      {"full, Exit", false, {key::Right, key::Enter}, "Write fault:", 1, false},
      {"read-only, Ignore", true, {key::Right, key::Right, key::Enter}, "Diskette is write-protected:", 0, true},
      {"read-only, Exit", true, {key::Right, key::Enter}, "Diskette is write-protected:", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    TestDisk disk(env.dir, env.files);
    env.write("qvn.CFG", kRecord);
    env.write("TINTSET.HLP", "x\r\n");
    if (c.read_only) disk.read_only();
    else disk.fill();
    bool dialogue = false;
    platform::set_key_pump([&] { dialogue |= env.row(25).rfind(c.cause, 0) == 0; });
    env.keys.keys({key::Esc});  // the help
    env.keys.type("+");         // one change
    env.keys.keys({key::Esc});  // save and end
    for (uint16_t k : c.answer) env.keys.keys({k});
    std::vector<char*> argv = {const_cast<char*>("TINTSET"), const_cast<char*>("qvn.CFG")};
    int code = -1;
    try {
      tintset_run(2, argv.data());
      ADD_FAILURE() << "the program went on as if it had saved";
    } catch (const platform::ProgramExit& e) {
      code = e.code;
    }
    platform::set_key_pump(nullptr);
    EXPECT_TRUE(dialogue);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(env.screen().row_bytes(25).find("Non \x8A possibile creare Video File.") != std::string::npos,
              c.alarm) << env.row(25);
    EXPECT_EQ(env.read("qvn.CFG"), kRecord);
    EXPECT_EQ(disk.names(), (V{"TINTSET.HLP", "qvn.CFG"}));
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

}  // namespace
