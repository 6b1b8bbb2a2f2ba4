// The SDR port through the real SoapySDR library and the simulated dongle (driver=qvnsim),
// as the programs reach it with QVN_COM1=sdr:...: carriers read at their own channels and
// nowhere else, a retune never answers the old channel's level, the audio of every mode
// carries its tone through SDL's disk audio driver, an empty channel records silence.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/platform.h"
#include "platform/real_backends.h"
#include "platform/serial/serial.h"
#include "sdr/levels.h"
#include "sdr/sdr_port.h"
#include "tests/sdr/signals.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder with a band plan in it.
class Dongle : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::init_test();
    std::string tmpl = (fs::temp_directory_path() / "qvnsdrXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    port.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void open(const std::string& plan, const std::string& settings = "audio=off") {
    std::ofstream(dir / "plan.txt") << plan;
    port = sdr::make_sdr_port(0, "sdr:driver=qvnsim,band=" + (dir / "plan.txt").string() + "," + settings);
    ASSERT_TRUE(port->init(0xC7)) << port->error();
  }
  void send(const std::string& msg) {
    for (char c : msg) port->write_data(static_cast<uint8_t>(c));
    port->write_data('\r');
  }
  // The reply to a request after tuning `cmd`, asking again while none comes, as the link does.
  char level_at(const std::string& cmd) {
    send(cmd);
    for (int i = 0; i < 20; ++i) {
      send("Y");
      if (int16_t v = port->read_data(0); v != platform::kNoReply) return static_cast<char>(v);
    }
    return '?';
  }

  fs::path dir;
  std::unique_ptr<platform::SerialPort> port;
};

TEST_F(Dongle, CarriersReadTheirLevelAtTheirChannelAndNothingBesideThem) {
  // Guards against a level taken at the centre spur, an image, or through a filter too wide:
  // a stop beside every strong carrier.
  open("145.0500 N 12000 P\n118.1000 A 8000 K\n14.2000 U 2700 J\n433.5000 C 500 H\n96.0000 W 200000 M\n");
  struct Row {
    const char* cmd;
    char want;
  };
  const Row rows[] = {
      {"T0145.050.0N", 'P'}, {"T0145.025.0N", '%'}, {"T0145.075.0N", '%'}, {"T0145.000.0N", '%'},
      {"T0118.100.0A", 'K'}, {"T0118.075.0A", '%'}, {"T0118.125.0A", '%'}, {"T0433.500.0C", 'H'},
      {"T0433.475.0C", '%'}, {"T0433.525.0C", '%'}, {"T0096.000.0W", 'M'}, {"T0096.400.0W", '%'},
      {"T0014.200.0U", '%'},  // below the dongle's 24 MHz
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cmd);
    EXPECT_EQ(level_at(r.cmd), r.want);
  }
}

TEST_F(Dongle, ARetuneNeverAnswersALevelOfTheOldChannel) {
  // Guards against a reading taken on samples from before the retune: 1,000 requests
  // alternating a strong and an empty channel, each of them its own letter; and 200 more from
  // a dongle that gives no sample times and settles as slowly as the port allows.
  struct Way {
    const char* settings;
    int requests;
  };
  for (const Way way : {Way{"audio=off", 1000}, Way{"audio=off,time=off,settle_ms=20", 200}}) {
    SCOPED_TRACE(way.settings);
    open("145.0500 N 12000 P\n", way.settings);
    int wrong = 0;
    for (int i = 0; i < way.requests; ++i) {
      const bool strong = i % 2 == 0;
      const char got = level_at(strong ? "T0145.050.0N" : "T0440.000.0N");
      if (got != (strong ? 'P' : '%')) {
        ++wrong;
        ADD_FAILURE() << "request " << i << ": " << got;
      }
    }
    EXPECT_EQ(wrong, 0);
    port.reset();
  }
}

// The audio of each mode through SDL's disk audio driver: the raw samples in a file.
class DongleAudio : public Dongle {
 protected:
  void SetUp() override {
    Dongle::SetUp();
    raw = dir / "audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    platform::set_audio(platform::make_sdl_audio());
  }
  void TearDown() override {
    port.reset();
    platform::set_audio(nullptr);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    Dongle::TearDown();
  }
  // The samples written since `from` (bytes).
  std::vector<int16_t> recorded(size_t from = 0) const {
    std::ifstream in(raw, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
  }
  size_t size() const {
    std::error_code ec;
    const auto n = fs::file_size(raw, ec);
    return ec ? 0 : n;
  }
  fs::path raw;
};

TEST_F(DongleAudio, EachModeRecordsItsToneAndAnEmptyChannelSilence) {
  // Guards against a demodulator giving another tone (a sideband the wrong way, a beat note
  // off, FM taken as AM), none at all, or noise played with the squelch closed.
  open("118.1000 A 8000 K\n433.5000 C 500 K\n145.0500 N 12000 K\n96.0000 W 200000 K\n"
       "50.1500 L 2700 K\n50.2500 U 2700 K\n", "audio=on");
  struct Row {
    const char* cmd;
    double tone_hz;  // 0: silence
  };
  const Row rows[] = {
      {"T0118.100.0A", 1000}, {"T0433.500.0C", 700}, {"T0145.050.0N", 1000}, {"T0096.000.0W", 1000},
      {"T0050.150.0L", 1000}, {"T0050.250.0U", 1000}, {"T0145.200.0N", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cmd);
    ASSERT_NE(level_at(r.cmd), '?');
    // What the previous channel left queued plays out first.
    std::this_thread::sleep_for(std::chrono::milliseconds(platform::kMaxQueuedMs + 200));
    const size_t from = size();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<int16_t> heard = recorded(from);
    ASSERT_GT(heard.size(), 9600u);
    if (r.tone_hz == 0) {
      EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t v) { return v == 0; }));
    } else {
      EXPECT_NEAR(sdrtest::tone_hz(heard, platform::kAudioRate), r.tone_hz, r.tone_hz * 0.02);
    }
  }
}

}  // namespace
