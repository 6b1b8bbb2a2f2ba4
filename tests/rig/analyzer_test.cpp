// The spectrum analyzer with a radio through Hamlib: a sweep on Hamlib's dummy rig in-process
// tunes the rig to every sample's frequency in turn and draws a column for each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qvnanl/anl.h"
#include "rig/device_name.h"
#include "rig/rig_port.h"
#include "tests/qvnanl/anl_fixture.h"
#include "tests/rig/read_back.h"

namespace {

using qvnanl::freq_mem;

// Guards against the analyzer's sweep skipping or repeating a frequency on a rig, reading a
// level that is not a letter.
TEST_F(AnlTest, SweepOnHamlibsDummyRig) {
  ReadBacks log;
  radio::RigAddress a;
  std::string why;
  ASSERT_TRUE(radio::parse_device_name("hamlib:1", a, why));
  auto probe = std::make_unique<Probe>(
      std::make_unique<radio::RigPort>(0, "hamlib:1", std::make_unique<ReadBackRadio>(a, log)));
  Probe& seen = *probe;
  platform::set_serial_port(0, std::move(probe));
  type_form({});  // 100 samples (the fewest) from 145.000 MHz by 25 kHz, narrow FM
  type_at(kAfterSweep, "\x1b");
  EXPECT_EQ(run(), 0);
  std::vector<freq_t> want;
  for (int col = 1; col <= 101; ++col) {
    want.push_back(145000000.0 + 25000.0 * (col - 1));
    EXPECT_EQ(freq_mem[col], 1450000 + 250L * (col - 1)) << "column " << col;
  }
  {
    std::lock_guard<std::mutex> lk(log.mu);
    EXPECT_EQ(runs_of(log.states), want);
    for (const State& s : log.states) EXPECT_EQ(s.mode, RIG_MODE_FM);
  }
  ASSERT_FALSE(seen.replies.empty());
  for (int16_t v : seen.replies) EXPECT_TRUE(is_level(v)) << v;
  EXPECT_EQ(shown(1, 1, 12), "T0145.000.0N");
  EXPECT_EQ(shown(15, 1, 12), "T0147.500.0N");
  platform::set_serial_port(0, nullptr);  // the port's worker goes before the log it fills
}

}  // namespace
