// qvnmain's functions over an SDR port on the simulated dongle (through SoapySDR, in real
// time): the sound follows them, heard through the recording audio backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/terminal/keyboard.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "qvnmain/sfrq.h"
#include "tests/sdr/signals.h"
#include "tests/support/receiver_ways.h"
#include "tests/support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::key::Esc;

constexpr auto kListen = std::chrono::milliseconds(700);
constexpr size_t kHeard = 9600;  // the last 0.2 s
const sim::Emitter kCarrier{1450500, 'N', 12000, 10};

struct Programs : ::testing::Test {
  TestEnv env;
  std::unique_ptr<ways::ReceiverWay> rx;

  void start(const sim::Emitter& e) {
    ways::Receiver r;
    r.emitters = {e};
    rx = std::make_unique<ways::ReceiverWay>(ways::Way::sdr, r);
    ASSERT_EQ(rx->problem(), "");
    link_reset();
    tuning = TuningState{};
    init_porta();
  }
  // Once `shown` holds, listens kListen, keeps the last kHeard samples played, ends with ESC.
  void listen_when(std::function<bool()> shown) {
    platform::set_key_pump([this, shown = std::move(shown)] {
      if (!since && shown()) since = Clock::now();
      if (since && Clock::now() - *since >= kListen) {
        if (heard.empty()) {
          heard = dynamic_cast<platform::RecordingAudio&>(platform::audio()).samples();
          if (heard.size() > kHeard) heard.erase(heard.begin(), heard.end() - kHeard);
        }
        platform::inject_key(Esc);
      }
    });
  }
  void TearDown() override { platform::set_key_pump(nullptr); }

  std::optional<Clock::time_point> since;
  std::vector<int16_t> heard;
};

TEST_F(Programs, WhereScannerSStopsItsCarrierIsHeard) {
  // Guards against a scanner that stops on a carrier while the sound stays elsewhere (or
  // silent), as when the stop does not tune the dongle to it.
  start(kCarrier);
  env.keys.type("N01450000N\r0145100\rK25\r\r");
  listen_when([&] { return env.row(25).find("ESC termina. ENTER continua.") != std::string::npos; });
  f1f2('S');
  ASSERT_TRUE(since) << "no stop";
  ASSERT_EQ(heard.size(), kHeard);
  EXPECT_NEAR(sdrtest::tone_hz(heard, platform::kAudioRate), 1000, 20);
}

TEST_F(Programs, TheMonitorsCarrierIsHeard) {
  // Guards against a squelch that stays closed over a carrier.
  start(kCarrier);
  env.keys.type("\rN01450500N\r1\r\r");
  listen_when([] { return true; });
  sing_freq();
  ASSERT_EQ(heard.size(), kHeard);
  EXPECT_NEAR(sdrtest::tone_hz(heard, platform::kAudioRate), 1000, 20);
}

TEST_F(Programs, TheMonitorOfAnEmptyChannelIsSilent) {
  // Guards against a squelch that stays open over an empty channel: noise played.
  start(kCarrier);
  env.keys.type("\rN01460500N\r1\r\r");
  listen_when([] { return true; });
  sing_freq();
  ASSERT_EQ(heard.size(), kHeard);
  EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t v) { return v == 0; }));
}

}  // namespace
