// The SDR port over a fake device streaming in real time: the bytes the programs write, the
// letters they read back, row 25's texts, the audio played.
#include "sdr/sdr_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/audio/audio.h"
#include "common/command_string.h"
#include "platform/platform.h"
#include "sdr/levels.h"
#include "tests/sdr/fake_device.h"
#include "tests/sdr/signals.h"

namespace {

using sdrtest::FakeEmitter;
using sdrtest::FakeOptions;

constexpr double kStrong = -2;  // "P"
const double kK = sdr::emitter_dbfs(10);

class Port : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::init_test();
    auto a = std::make_unique<platform::RecordingAudio>();
    audio = a.get();
    platform::set_audio(std::move(a));
  }
  void open(FakeOptions o, sdr::Settings s = {}) {
    port = std::make_unique<sdr::SdrPort>(0, "sdr:driver=fake", s, std::make_unique<sdrtest::FakeDevice>(o, ctl));
    ASSERT_TRUE(port->init(0xC7));
  }
  void send(const std::string& msg) {
    for (char c : msg) port->write_data(static_cast<uint8_t>(c));
    port->write_data('\r');
  }
  // One level request as the link makes it.
  int16_t level() {
    send("Y");
    return port->read_data(0);
  }
  // The reply to a request after tuning `cmd`, asking again while none comes (as the link
  // does: a loaded machine may keep the worker from a reading within the reply window).
  char level_at(const std::string& cmd) {
    send(cmd);
    for (int i = 0; i < 20; ++i)
      if (int16_t v = level(); v != platform::kNoReply) return static_cast<char>(v);
    return '?';
  }

  // Until `done`, for at most `ms`: the port's worker opens and loses the device in its own time.
  template <class F>
  static void wait_for(F done, int ms) {
    for (int i = 0; i < ms / 50 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  // The recording once it holds more than `n` samples (a loaded machine plays late), or as it
  // is after a generous deadline.
  std::vector<int16_t> audio_beyond(size_t n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<int16_t> s = audio->samples();
    while (s.size() <= n && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      s = audio->samples();
    }
    return s;
  }

  sdrtest::FakeControl ctl;
  platform::RecordingAudio* audio = nullptr;
  std::unique_ptr<sdr::SdrPort> port;
};

TEST_F(Port, ACarrierReadsItsLetterAtItsChannelAndNoneBesideIt) {
  // Guards against a level read at the wrong place (the centre spur, a neighbour's channel)
  // or through a filter too wide for its mode.
  open({.emitters = {{145.050e6, 'N', kK}, {120.000e6, 'A', sdr::emitter_dbfs(4)}, {7.1e6 + 50e6, 'U', kStrong}}});
  struct Row {
    const char* cmd;
    char want;
  };
  const Row rows[] = {
      {"T0145.000.0N", '%'}, {"T0145.025.0N", '%'}, {"T0145.050.0N", 'K'}, {"T0145.075.0N", '%'},
      {"T0145.100.0N", '%'}, {"T0120.000.0A", 'E'}, {"T0119.975.0A", '%'}, {"T0120.025.0A", '%'},
      {"T0057.100.0U", 'P'}, {"T0057.075.0U", '%'}, {"T0057.125.0U", '%'}, {"T0300.000.0W", '%'},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cmd);
    EXPECT_EQ(level_at(r.cmd), r.want);
  }
}

TEST_F(Port, ARetuneNeverAnswersTheOldChannelsLevel) {
  // Guards against samples from before a retune (still in the device's buffers or the
  // filters) measured for the new channel, with and without the device's sample times; the
  // device takes as long to settle as the port allows, so no sample may be taken early.
  for (bool timed : {true, false}) {
    SCOPED_TRACE(timed ? "timed" : "untimed");
    open({.emitters = {{145.050e6, 'N', kStrong}}, .timed = timed, .settle_ms = sdr::kSettleMs});
    for (int i = 0; i < 40; ++i) {
      const bool strong = i % 2 == 0;
      EXPECT_EQ(level_at(strong ? "T0145.050.0N" : "T0430.000.0N"), strong ? 'P' : '%') << "request " << i;
    }
    EXPECT_GE(ctl.retunes, 40);
    port.reset();
  }
}

TEST_F(Port, WithoutSampleTimesTheSamplesWaitingAtARetuneNeverCountAndLostOnesDelayNone) {
  // Guards, for a device that gives no sample times, against samples of the old tuning still
  // waiting in the device when the reader was held up (counted for the new channel: a wrong
  // letter), and against the reckoning left a full buffer ahead after the device dropped
  // samples (every later retune waiting over a second: no reading within the reply window).
  open({.emitters = {{145.050e6, 'N', kStrong}}, .timed = false, .settle_ms = sdr::kSettleMs});
  ASSERT_EQ(level_at("T0145.050.0N"), 'P');
  // Requests asked until a reply comes, over retunes that each follow a held-up read.
  for (int i = 0; i < 6; ++i) {
    const bool strong = i % 2 == 1;
    SCOPED_TRACE(i);
    ctl.hold_ms = 200;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ctl.holding && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    ASSERT_TRUE(ctl.holding);
    EXPECT_EQ(level_at(strong ? "T0145.050.0N" : "T0430.000.0N"), strong ? 'P' : '%');
  }
  // After an overflow, what a retune's reading takes: the samples read until it comes.
  ctl.drop = 7777;
  std::vector<long long> taken;
  for (int i = 0; i < 11; ++i) {
    const bool strong = i % 2 == 1;
    const long long before = ctl.samples_read;
    EXPECT_EQ(level_at(strong ? "T0145.050.0N" : "T0430.000.0N"), strong ? 'P' : '%') << "retune " << i;
    taken.push_back(ctl.samples_read - before);
  }
  // The settle and the measurement with what was on its way, not a second of samples more
  // (a reader held up on a loaded machine may read a few hundred ms behind).
  std::nth_element(taken.begin(), taken.begin() + 5, taken.end());
  EXPECT_LT(taken[5], static_cast<long long>(0.5 * 2.4e6)) << "samples read for the median retune";
}

TEST_F(Port, AStrongCarriersImageIsNotTakenForACarrier) {
  // Guards against the image the dongle makes of a strong carrier, mirrored about the centre,
  // read as a carrier at the mirrored channel of the same capture.
  open({.emitters = {{145.000e6, 'N', kStrong}}});
  ASSERT_EQ(level_at("T0145.000.0N"), 'P');
  // An upward start puts the channel at the low end of the usable capture: its image then
  // falls twice that far up, inside the same capture.
  const double s = sdr::bandwidth_hz('N') / 2 + sdr::mode_figures('N').transition_hz;
  const double u = 2.4e6 * sdr::kUsableFraction / 2 - s;
  const std::string image = cmdstring::format('T', static_cast<int32_t>(std::lround((145.000e6 + 2 * u) / 100)), 'N');
  const int before = ctl.retunes;
  EXPECT_EQ(level_at(image), '%') << image;
  EXPECT_GT(ctl.retunes, before) << "measured again from the other side";
}

TEST_F(Port, SamplesLostByTheDeviceLeaveNoSplatterBesideAStrongCarrier) {
  // Guards against the jump where samples went missing run through the filters: a strong
  // carrier's splatter read (and heard) in the channel beside it.
  for (bool said : {true, false}) {
    SCOPED_TRACE(said ? "an overflow" : "only the sample times");
    ctl.drop_said = said;
    open({.emitters = {{145.050e6, 'N', kStrong}}});
    ASSERT_EQ(level_at("T0145.075.0N"), '%');
    const size_t at = audio->samples().size();
    for (int i = 0; i < 20; ++i) {
      ctl.drop = 7777;  // 3.2 ms
      send("Y");
      const int16_t v = port->read_data(0);
      EXPECT_TRUE(v == '%' || v == platform::kNoReply) << "request " << i << ": " << static_cast<char>(v);
    }
    const std::vector<int16_t> all = audio->samples();
    EXPECT_TRUE(std::all_of(all.begin() + static_cast<std::ptrdiff_t>(at), all.end(), [](int16_t v) { return v == 0; }));
    port.reset();
  }
}

TEST_F(Port, AChannelOutsideTheDevicesRangeAnswersNoSignalAndSaysWhy) {
  // Guards against a refused channel that hangs a scan (no reply, asked again and again) or is
  // taken for a broken line.
  open({});
  EXPECT_EQ(level_at("T0010.000.0A"), '%');
  EXPECT_EQ(port->line_error(), "Il ricevitore SDR non riceve questa frequenza");
  EXPECT_FALSE(port->line_broken());
  EXPECT_EQ(level_at("T0145.000.0N"), '%');
  EXPECT_EQ(port->line_error(), "");
}

TEST_F(Port, TheGainTheAttenuatorTheCalibrationAndTheCorrectionMoveTheLevel) {
  // Guards against a setting that changes nothing or works the wrong way: an attenuator or a
  // gain not sent, a calibration added the wrong way, a crystal's error corrected backwards.
  struct Row {
    const char* name;
    const char* settings;
    const char* cmd;
    double crystal_ppm;
    double want_dbfs;
  };
  const Row rows[] = {
      {"plain", "", "T0145.050.0C", 0, kK},
      {"attenuator", "", "R0145.050.0C", 0, kK - sdr::kAttenuatorDb},
      {"gain 30", "gain=30", "T0145.050.0C", 0, kK - 10},
      {"automatic gain", "gain=auto", "T0145.050.0C", 0, kK},
      {"automatic gain, attenuator", "gain=auto", "R0145.050.0C", 0, kK - sdr::kAttenuatorDb},
      {"calibration +12", "cal=12", "T0145.050.0C", 0, kK + 12},
      {"calibration -12", "cal=-12", "T0145.050.0C", 0, kK - 12},
      {"crystal 20 ppm fast, uncorrected", "", "T0145.050.0C", 20, -300},
      {"crystal 20 ppm fast, corrected", "ppm=20", "T0145.050.0C", 20, kK},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    sdr::Settings s;
    std::string why;
    ASSERT_TRUE(sdr::parse_settings(std::string("sdr:") + r.settings, s, why)) << why;
    open({.emitters = {{145.050e6, 'C', kK}}, .crystal_ppm = r.crystal_ppm}, s);
    EXPECT_EQ(level_at(r.cmd), sdr::level_letter(r.want_dbfs));
    port.reset();
  }
}

TEST_F(Port, ADeviceThatStopsIsABrokenLineAndIsOpenedAgainOnceBack) {
  // Guards against a pulled dongle read as no signal, never said, or never reached again.
  open({.emitters = {{145.050e6, 'N', kK}}});
  ASSERT_EQ(level_at("T0145.050.0N"), 'K');
  ctl.lost = true;
  wait_for([&] { return port->line_broken(); }, 2500);
  ASSERT_TRUE(port->line_broken());
  EXPECT_EQ(port->line_error().rfind("SDR non risponde: ", 0), 0u) << port->line_error();
  EXPECT_EQ(level(), platform::kNoReply);
  const int opens = ctl.opens;
  ctl.lost = false;
  wait_for([&] { return !port->line_broken(); }, 3000);
  EXPECT_FALSE(port->line_broken());
  EXPECT_GT(ctl.opens, opens);
  EXPECT_EQ(level_at("T0145.050.0N"), 'K');
}

TEST_F(Port, ALostDeviceIsOpenedAgainOnlyAsItselfWhileTheOperatorsOpenTakesWhatIsThere) {
  // Guards against a port that, its dongle lost, opens by itself whichever dongle of the kind
  // comes first (another's, or one with another calibration), or never its own again.
  open({.emitters = {{145.050e6, 'N', kK}}});
  ASSERT_EQ(level_at("T0145.050.0N"), 'K');
  ctl.lost = true;
  wait_for([&] { return port->line_broken(); }, 2500);
  ASSERT_TRUE(port->line_broken());
  ctl.serial = 2;  // another dongle where it was
  ctl.lost = false;
  const int opens = ctl.opens;
  wait_for([&] { return ctl.opens >= opens + 2; }, 5000);
  EXPECT_GE(ctl.opens, opens + 2) << "tried again";
  EXPECT_TRUE(port->line_broken());
  EXPECT_NE(port->line_error().find("il dispositivo fake1 non c'e`"), std::string::npos) << port->line_error();
  ctl.serial = 1;  // its own back
  wait_for([&] { return !port->line_broken(); }, 3000);
  EXPECT_FALSE(port->line_broken()) << port->line_error();
  EXPECT_EQ(level_at("T0145.050.0N"), 'K');
  // The operator opening the port again takes the dongle there now.
  ctl.serial = 2;
  EXPECT_TRUE(port->init(0xC7)) << port->error();
  EXPECT_EQ(level_at("T0145.050.0N"), 'K');
}

TEST_F(Port, ADeviceThatCannotBeOpenedOrABadSettingIsSaid) {
  // Guards against a failed open passed over in silence, or a bad setting taken as a device
  // argument.
  ctl.refuse_open = true;
  port = std::make_unique<sdr::SdrPort>(0, "sdr:driver=fake", sdr::Settings{}, std::make_unique<sdrtest::FakeDevice>(FakeOptions{}, ctl));
  EXPECT_FALSE(port->init(0xC7));
  EXPECT_EQ(port->error(), "SDR non apribile (QVN_COM1=sdr:driver=fake): nessun dispositivo trovato");
  auto bad = sdr::make_sdr_port(1, "sdr:driver=fake,gain=forte");
  EXPECT_FALSE(bad->init(0xC7));
  EXPECT_EQ(bad->error(), "QVN_COM2=sdr:driver=fake,gain=forte: gain=forte non valido (dB o auto)");
}

TEST_F(Port, TheAudioCarriesTheToneBehindTheSquelch) {
  // Guards against audio that does not follow the tuning, plays noise with the squelch
  // closed, or plays when switched off.
  open({.emitters = {{145.050e6, 'N', kK}}});
  ASSERT_EQ(level_at("T0145.050.0N"), 'K');
  // 0.6 s of audio, the last 0.2 s of it past the filters' start.
  std::vector<int16_t> heard = audio_beyond(platform::kAudioRate * 6 / 10);
  ASSERT_GT(heard.size(), 9600u);
  heard.erase(heard.begin(), heard.end() - 9600);
  EXPECT_NEAR(sdrtest::tone_hz(heard, platform::kAudioRate), 1000, 20);

  ASSERT_EQ(level_at("T0145.150.0N"), '%');
  const size_t at = audio->samples().size();
  const std::vector<int16_t> all = audio_beyond(at + platform::kAudioRate * 3 / 10);
  ASSERT_GT(all.size(), at + 4800);
  // The filters' and the squelch's memory of the carrier is gone within 20 ms.
  for (size_t i = at + 960; i < all.size(); ++i) ASSERT_EQ(all[i], 0) << "sample " << i;
  port.reset();

  // A squelch letter above the carrier's: silence.
  sdr::Settings high;
  high.squelch = 'L';
  open({.emitters = {{145.050e6, 'N', kK}}}, high);
  const size_t before = audio->samples().size();
  ASSERT_EQ(level_at("T0145.050.0N"), 'K');
  // 0.1 s of audio played, however long a loaded machine takes to play it.
  const std::vector<int16_t> squelched = audio_beyond(before + 4800);
  ASSERT_GT(squelched.size(), before + 4800);
  EXPECT_TRUE(std::all_of(squelched.begin() + static_cast<std::ptrdiff_t>(before), squelched.end(),
                          [](int16_t v) { return v == 0; }));
  port.reset();

  sdr::Settings off;
  off.audio = false;
  auto quiet = std::make_unique<platform::RecordingAudio>();
  platform::RecordingAudio* q = quiet.get();
  platform::set_audio(std::move(quiet));
  open({.emitters = {{145.050e6, 'N', kK}}}, off);
  ASSERT_EQ(level_at("T0145.050.0N"), 'K');
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(q->is_open());
  EXPECT_TRUE(q->samples().empty());
}

TEST_F(Port, WithoutAnAudioDeviceTheFunctionsGoOnWithOneNote) {
  // Guards against a missing sound device that stops the port, or is never said.
  audio->set_open_error("nessun dispositivo audio");
  open({.emitters = {{145.050e6, 'N', kK}}});
  EXPECT_EQ(port->line_error(), "") << "said once a function talks to the receiver";
  EXPECT_EQ(level_at("T0145.050.0N"), 'K');
  EXPECT_EQ(port->line_error(), "Audio non disponibile: nessun dispositivo audio");
  EXPECT_FALSE(port->line_broken());
}

TEST(SdrSettings, TheSuitesSettingsAreTakenOutOfTheDeviceArguments) {
  // Guards against a setting of the suite's handed to SoapySDR (a driver refusing an unknown
  // key), a device argument lost, or a bad value taken.
  struct Row {
    const char* name;
    bool ok;
    const char* args;
    const char* why;
  };
  const Row rows[] = {
      {"sdr:driver=rtlsdr", true, "driver=rtlsdr", ""},
      {"sdr:driver=rtlsdr, serial=00000001 ,gain=32.8,ppm=-52,cal=-6,squelch=C,audio=off", true,
       "driver=rtlsdr,serial=00000001", ""},
      {"sdr:gain=auto,driver=airspy", true, "driver=airspy", ""},
      {"sdr:", true, "", ""},
      {"sdr:driver=x,gain=", false, "", "gain= non valido (dB o auto)"},
      {"sdr:driver=x,ppm=1e9", false, "", "ppm=1e9 non valido (parti per milione)"},
      {"sdr:driver=x,squelch=Q", false, "", "squelch=Q non valido (una lettera da A a P)"},
      {"sdr:driver=x,audio=si", false, "", "audio=si non valido (on o off)"},
      {"sdr:driver=x,cal=nan", false, "", "cal=nan non valido (dB)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    sdr::Settings s;
    std::string why;
    ASSERT_EQ(sdr::parse_settings(r.name, s, why), r.ok);
    EXPECT_EQ(why, r.why);
    if (r.ok) {
      EXPECT_EQ(s.device_args, r.args);
    }
  }
  sdr::Settings s;
  std::string why;
  ASSERT_TRUE(sdr::parse_settings("sdr:gain=32.8,ppm=-52,cal=-6,squelch=C,audio=off", s, why));
  EXPECT_FALSE(s.auto_gain);
  EXPECT_EQ(s.gain_db, 32.8);
  EXPECT_EQ(s.ppm, -52);
  EXPECT_EQ(s.calibration_db, -6);
  EXPECT_EQ(s.squelch, 'C');
  EXPECT_FALSE(s.audio);
}

}  // namespace
