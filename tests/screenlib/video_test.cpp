// Colour settings, direct stores, screen save/restore and the cursor routines.
#include "screenlib/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "screenlib/library.h"
#include "tests/support/test_env.h"

namespace {

struct VideoTest : ::testing::Test {
  TestEnv env;
  VideoTest() { Reset_Library(); }
  std::vector<uint8_t> attrs() const {
    return {Normal, VidHigh, Reverse, Black, Blue,  Green,  Cyan,
            Red,    Magenta, Brown,   White, BWhite, Background};
  }
};

TEST_F(VideoTest, MonochromeKeepsDefaultsEvenWithSettingsFile) {
  // Guards against a mono screen reading the colour file and getting unreadable colours.
  platform::set_display(std::make_unique<platform::NullDisplay>(false));
  env.write("qvn.CFG", std::string(13, '\x42'));
  Get_Video_Mode("qvn.CFG");
  EXPECT_EQ(BaseOfScreen, 0xB000);
  EXPECT_EQ(WaitForRetrace, 0);
  EXPECT_EQ(attrs(), (std::vector<uint8_t>{0x07, 0x0F, 0x70, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
}

TEST_F(VideoTest, ColourFileSetsAllThirteenAttributesCaseBlind) {
  // Guards against a field read from the wrong byte (Background is byte 12) or a name
  // spelled differently on disk not being found.
  std::string rec;
  for (int i = 0; i < 13; ++i) rec += static_cast<char>(0x80 + i);
  env.write("QVN.cfg", rec);
  Get_Video_Mode("qvn.CFG");
  std::vector<uint8_t> want;
  for (int i = 0; i < 13; ++i) want.push_back(static_cast<uint8_t>(0x80 + i));
  EXPECT_EQ(attrs(), want);
  EXPECT_EQ(env.text(1, 25, 15), "               ");
}

TEST_F(VideoTest, ShortFileKeepsDefaultsForMissingBytes) {
  // Guards against garbage in the attributes a truncated file does not hold.
  env.write("qvn.CFG", "\x01\x02");
  Get_Video_Mode("qvn.CFG");
  EXPECT_EQ(Normal, 0x01);
  EXPECT_EQ(VidHigh, 0x02);
  EXPECT_EQ(Reverse, 0x57);
  EXPECT_EQ(Background, 0x10);
}

TEST_F(VideoTest, MissingFileShowsMessageAndKeepsDefaults) {
  // Guards against a silent failure or a stop when the settings file is not there.
  Calibrate_Delay();
  uint64_t t0 = env.clock.now_ms();
  Get_Video_Mode("none.CFG");
  EXPECT_EQ(env.text(1, 25, 23), "Could not find none.CFG");
  EXPECT_EQ(env.attr(1, 25), 0x3F);
  EXPECT_EQ(env.attr(16, 25), 0x3F);
  EXPECT_GE(env.clock.now_ms() - t0, 1000u);
  EXPECT_EQ(Reverse, 0x57);
}

TEST_F(VideoTest, FWriteWrapsAndStopsAtTheLastCell) {
  // Guards against stores outside the 4000-byte screen and against clipping at column 80.
  F_Write(75, 3, 0x1E, "ABCDEFGHIJ");
  EXPECT_EQ(env.text(75, 3, 6), "ABCDEF");
  EXPECT_EQ(env.text(1, 4, 4), "GHIJ");
  EXPECT_EQ(env.attr(4, 4), 0x1E);
  F_Write(78, 25, 0x1E, "XYZWV");
  EXPECT_EQ(env.text(78, 25, 3), "XYZ");
  F_Write(5, 5, 0x1E, "");
  EXPECT_EQ(env.text(5, 5, 1), " ");
  EXPECT_EQ(env.attr(5, 5), 0x07);
  EXPECT_EQ(env.screen().cursor_x(), 1);
}

TEST_F(VideoTest, FWriteXYMovesCursorBehindTextAcrossRowEnd) {
  // Guards against the cursor left past column 80 instead of the next row.
  F_WriteXY(78, 10, 0x07, "ABCDEF");
  EXPECT_EQ(WhereX(), 4);
  EXPECT_EQ(WhereY(), 11);
  F_WriteXY(10, 2, 0x07, "abc");
  EXPECT_EQ(WhereX(), 13);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(VideoTest, ClearFrameAndBlend) {
  // Guards against Background not following the last clear (Blend would pick stale colours).
  Clear_Frame(0x20, 1, 1, 10, 0);
  EXPECT_EQ(Background, 0x20);
  EXPECT_EQ(env.attr(1, 1), 0x07);
  Clear_Frame(0x40, 3, 2, 4, 2);
  EXPECT_EQ(env.attr(3, 2), 0x40);
  EXPECT_EQ(env.attr(6, 3), 0x40);
  EXPECT_EQ(env.attr(7, 3), 0x07);
  EXPECT_EQ(env.attr(3, 4), 0x07);
  Goto_XY(20, 20);
  Clr_Scr();
  EXPECT_EQ(Background, 7);
  EXPECT_EQ(Blend(VidHigh), 0x0F);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(VideoTest, SaveRestoreScreenAndOverlappingMove) {
  // Guards against a restore that misses cells or an overlapping move that smears bytes.
  F_Write(1, 1, 0x1F, "hello");
  F_Write(80, 25, 0x4E, "Z");
  uint8_t buf[kScreenBytes];
  Save_Screen(buf);
  Clr_Scr();
  Restore_Screen(buf);
  EXPECT_EQ(env.text(1, 1, 5), "hello");
  EXPECT_EQ(env.attr(1, 1), 0x1F);
  EXPECT_EQ(env.text(80, 25, 1), "Z");
  EXPECT_EQ(env.attr(80, 25), 0x4E);
  Move_Scrn_Mem(Screen_Address(), Screen_Address() + 2, 10);  // one cell right
  EXPECT_EQ(env.text(1, 1, 6), "hhello");
}

TEST_F(VideoTest, CursorOffReturnsShapeForCursorOn) {
  // Guards against a hidden cursor not coming back with its old shape.
  env.screen().set_cursor_shape(platform::kCursorBlock);
  uint16_t old = Cursor_Off();
  EXPECT_EQ(old, platform::kCursorBlock);
  EXPECT_FALSE(env.screen().cursor_visible());
  Cursor_On(old);
  EXPECT_EQ(env.screen().cursor_shape(), platform::kCursorBlock);
}

TEST_F(VideoTest, DelayBeforeCalibrationAndZeroReturnAtOnce) {
  // Guards against waits before Calibrate_Delay and against a count of 0 waiting.
  uint64_t t0 = env.clock.now_ms();
  Delay(500);
  EXPECT_EQ(env.clock.now_ms(), t0);
  Calibrate_Delay();
  EXPECT_NE(CalDelay, 0);
  Delay(0);
  EXPECT_EQ(env.clock.now_ms(), t0);
  Delay(50);
  EXPECT_GE(env.clock.now_ms() - t0, 50u);
}

}  // namespace
