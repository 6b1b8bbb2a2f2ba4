// The library's start and reset: every module's state back to its start value, and the
// start-up every library program shares.
#include "screenlib/library.h"

#include <gtest/gtest.h>

#include <string>

#include "screenlib/crit_error.h"
#include "screenlib/fields.h"
#include "screenlib/frames.h"
#include "screenlib/video.h"
#include "tests/support/test_env.h"

namespace {

// Every global a run can leave behind, set to what no start leaves.
void dirty() {
  Normal = VidHigh = Reverse = Black = Blue = Green = Cyan = Red = Magenta = Brown = White =
      BWhite = Background = 0x99;
  BaseOfScreen = 0xB000;
  WaitForRetrace = 0;
  CalDelay = 7;
  CurKey = 42;
  FieldLineNum = 3;
  RecChanged = 1;
  InputAbsolute = 2;
  CritOperation = 2;
  AbortPrint = 1;
  CritInstalled = 1;
}

// Guards against a second run in the same process inheriting the first run's colours, last
// key, form position or error-dialogue state from any one of the modules.
TEST(Library, ResetPutsEveryModuleBack) {
  TestEnv env;
  dirty();
  Reset_Library();
  EXPECT_EQ(Normal, 0x17);
  EXPECT_EQ(VidHigh, 0x3F);
  EXPECT_EQ(Reverse, 0x57);
  EXPECT_EQ(Black, 0x00);
  EXPECT_EQ(BWhite, 0xF0);
  EXPECT_EQ(Background, 0x10);
  EXPECT_EQ(BaseOfScreen, 0xB800);
  EXPECT_EQ(WaitForRetrace, 1);
  EXPECT_EQ(CalDelay, 0);
  EXPECT_EQ(CurKey, 0);
  EXPECT_EQ(FieldLineNum, 0);
  EXPECT_EQ(RecChanged, 0);
  EXPECT_EQ(InputAbsolute, 0);
  EXPECT_EQ(CritOperation, 0);
  EXPECT_EQ(AbortPrint, 0);
  EXPECT_EQ(CritInstalled, 0);
}

// Guards against a program starting with an uncalibrated delay (no pauses at all), the
// default colours instead of its settings file, or file errors that skip the dialogue.
TEST(Library, StartLoadsTheSettingsAndInstallsTheDialogue) {
  TestEnv env;
  dirty();
  env.write("qvn.CFG", std::string(13, '\x21'));
  Start_Library("qvn.CFG");
  EXPECT_EQ(Normal, 0x21);
  EXPECT_EQ(Background, 0x21);
  EXPECT_NE(CalDelay, 0);
  EXPECT_EQ(CritInstalled, 1);
  EXPECT_EQ(AbortPrint, 0);
  EXPECT_EQ(InputAbsolute, 0);
  EXPECT_EQ(CurKey, 0);
}

}  // namespace
