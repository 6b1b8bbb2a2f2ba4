#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/keyboard.h"
#include "platform/platform.h"
#include "platform/terminal/screen.h"
#include "screenlib/frames.h"
#include "screenlib/library.h"
#include "screenlib/video.h"
#include "tests/support/test_env.h"
#include "tintset/tintset.h"

namespace {

int run(std::vector<const char*> args) {
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  return tintset_run(static_cast<int>(argv.size()), argv.data());
}

const std::string kRecord = {0x1F, 0x1E, 0x4F, 0x00, 0x10, 0x20, 0x30,
                             0x40, 0x50, 0x60, 0x70, 0x7F, 0x10};

}  // namespace

// Moves of the selector for one key each.
TEST(Tintset, SelectorMoves) {
  struct Case {
    int16_t from;
    uint16_t key;
    int16_t to;
  };
  const Case cases[] = {
      {2, platform::key::Right, 5}, {3, platform::key::Down, 7}, {6, platform::key::Down, 7},
      {14, platform::key::Down, 14}, {1, platform::key::Up, 1},   {7, platform::key::Left, 7},
      {5, platform::key::Left, 2},  {8, platform::key::Up, 7},   {4, platform::key::Right, 4},
  };
  for (const Case& c : cases) {
    TestEnv env;
    Reset_Library();
    uint8_t attr = 0x1F;
    int16_t sel = c.from;
    env.keys.keys({c.key});
    Edit_Attr(30, 5, attr, c.from <= 3, sel);
    EXPECT_EQ(sel, c.to) << "from " << c.from;
    EXPECT_EQ(attr, 0x1F);
    EXPECT_EQ(env.text(29, 5, 2), "  ");  // the arrow is gone again
  }
}

// "+" and "-" change one half of the attribute, wrapping, and mark the colour under the bars.
TEST(Tintset, PlusAndMinusChangeOneHalf) {
  TestEnv env;
  Reset_Library();
  uint8_t attr = 0x1F;
  int16_t sel = 1;
  env.keys.type("+");
  Edit_Attr(28, 5, attr, true, sel);
  EXPECT_EQ(attr, 0x10);
  EXPECT_EQ(env.text(17, 23, 1), "*");

  uint8_t blue = 0x10;
  sel = 8;
  env.keys.type("--");
  Edit_Attr(28, 14, blue, false, sel);
  EXPECT_EQ(blue, 0x00);
  Edit_Attr(28, 14, blue, false, sel);
  EXPECT_EQ(blue, 0xF0);
  EXPECT_EQ(env.text(62 + 2 * 7, 23, 1), "*");
  Show_BSample(30, 14, blue, "");
  EXPECT_EQ(env.text(30, 14, 10), "[ Attimo ]");
  EXPECT_EQ(env.attr(30, 14), 0xFF);
}

TEST(Tintset, SamplesShowIntensityAndBlink) {
  TestEnv env;
  Reset_Library();
  Show_FSample(30, 5, 0x1E, "NORMAL");
  EXPECT_EQ(env.text(30, 5, 10), "[ Alto   ]");
  EXPECT_EQ(env.attr(30, 5), 0xEF);
  EXPECT_EQ(env.text(67, 5, 6), "NORMAL");
  EXPECT_EQ(env.attr(67, 5), 0x1E);
  Show_FSample(30, 6, 0x17, "");
  EXPECT_EQ(env.text(30, 6, 10), "[        ]");
  EXPECT_EQ(env.text(67, 6, 6), "      ");
}

// A whole run: help, one change, Esc; the file gets exactly 13 bytes, BWhite and Background
// as loaded, and a program that loads the file afterwards draws with the new colour.
TEST(Tintset, WholeRunSavesThirteenBytes) {
  TestEnv env;
  env.write("qvn.CFG", kRecord);
  env.write("TINTSET.HLP", "Tasti del configuratore\r\n");
  env.keys.keys({platform::key::Esc});  // leaves the help
  env.keys.type("+");                    // Normal foreground 0x0F -> 0x00 (wraps)
  env.keys.keys({platform::key::Esc});
  EXPECT_EQ(run({"TINTSET", "qvn.CFG"}), 0);
  std::string saved = env.read("qvn.CFG");
  ASSERT_EQ(saved.size(), 13u);
  EXPECT_EQ(static_cast<uint8_t>(saved[0]), 0x10);
  EXPECT_EQ(saved.substr(1), kRecord.substr(1));
  EXPECT_EQ(env.attr(1, 1), 0x07);  // screen cleared in light grey on black

  Reset_Library();
  Get_Video_Mode("qvn.CFG");
  EXPECT_EQ(Normal, 0x10);
}

TEST(Tintset, MissingFileStartsFromDefaultsAndIsCreated) {
  TestEnv env;
  env.write("TINTSET.HLP", "x\r\n");
  env.keys.keys({platform::key::Esc, platform::key::Esc});
  EXPECT_EQ(run({"TINTSET", "nuovo.cfg"}), 0);
  std::string saved = env.read("nuovo.cfg");
  ASSERT_EQ(saved.size(), 13u);
  EXPECT_EQ(saved[12], 0);  // Background: nothing was loaded
}

TEST(Tintset, UnwritableFileEndsWithTheAlarm) {
  // Guards against a save that fails silently, or a program that goes on as if it had saved.
  TestEnv env;
  env.write("TINTSET.HLP", "x\r\n");
  env.keys.keys({platform::key::Esc, platform::key::Esc});
  try {
    run({"TINTSET", "nofolder/qvn.CFG"});
    ADD_FAILURE() << "the program did not end";
  } catch (const platform::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_NE(env.screen().row_bytes(25).find("Non \x8A possibile creare Video File."), std::string::npos)
      << env.row(25);
  EXPECT_GT(env.speaker.events.size(), 4000u) << "the falling sweep of the alarm";
  EXPECT_FALSE(env.exists("nofolder"));
}

TEST(Tintset, RefusesBadArguments) {
  const std::string long_name(80, 'a');
  struct Case {
    std::vector<const char*> args;
    const char* text;
  };
  const Case cases[] = {
      {{"TINTSET"}, "Specificazione mancante del file del video"},
      {{"TINTSET", "a.cfg", "b.cfg"}, "Specificazione mancante del file del video"},
      {{"TINTSET", long_name.c_str()}, "troppo lungo"},
  };
  for (const Case& c : cases) {
    TestEnv env;
    EXPECT_EQ(run(c.args), 1);
    EXPECT_NE(env.rows(1, 25).find(c.text), std::string::npos) << c.text;
    EXPECT_FALSE(env.exists("a.cfg"));
  }
}

// The file named on the command line is UTF-8; copied into the cells byte by byte the title
// would read "citt├á.CFG". It shows as the picker shows names, and a name of 79 letters is
// taken even when its UTF-8 has more bytes.
TEST(Tintset, AUtf8FileNameShowsThroughCodePage437) {
  TestEnv env;
  env.write("città.CFG", kRecord);
  env.write("TINTSET.HLP", "x\r\n");
  std::vector<std::string> titles;
  platform::set_key_pump([&] { titles.push_back(env.row(1)); });
  env.keys.keys({platform::key::Esc, platform::key::Esc});
  EXPECT_EQ(run({"TINTSET", "città.CFG"}), 0);
  platform::set_key_pump(nullptr);
  bool shown = false;
  for (const std::string& t : titles) {
    shown = shown || t.find("Modifica del file del video città.CFG") != std::string::npos;
    EXPECT_EQ(t.find("citt\u251c"), std::string::npos) << t;
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(env.read("città.CFG").size(), 13u);

  const std::string long_name = std::string(70, 'a') + "àààà.cfg";  // 82 bytes, 78 letters
  env.keys.keys({platform::key::Esc, platform::key::Esc});
  EXPECT_EQ(run({"TINTSET", long_name.c_str()}), 0);
  EXPECT_TRUE(env.exists(long_name));
}
