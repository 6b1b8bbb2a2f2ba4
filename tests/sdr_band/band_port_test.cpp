// The band measurement through the SDR port and the real SoapySDR library on the simulated
// dongle (driver=qvnsim, streaming in real time): the analyzer's FM band sweep, Scanner e
// Memorizza against the same scan channel by channel, a stop during a measurement, and the
// channel's own level after one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "sdr/sdr_port.h"
#include "tests/qvnanl/anl_fixture.h"

namespace {

using V = std::vector<std::string>;

void use_build_tree_module() {
  static const bool done = [] {
    std::string path = QVN_DONGLE_MODULE_DIR;
    if (const char* old = std::getenv("SOAPY_SDR_PLUGIN_PATH"); old && *old) path += ":" + std::string(old);
    return setenv("SOAPY_SDR_PLUGIN_PATH", path.c_str(), 1) == 0;
  }();
  (void)done;
}

std::unique_ptr<platform::SerialPort> dongle(const std::string& args = "") {
  use_build_tree_module();
  return sdr::make_sdr_port(0, "sdr:driver=qvnsim" + args);
}

// The same port with its band measurement hidden: the programs then ask channel by channel.
class OneByOne : public platform::SerialPort {
 public:
  explicit OneByOne(std::unique_ptr<platform::SerialPort> p) : p_(std::move(p)) {}
  bool init(uint8_t params) override { return p_->init(params); }
  void write_data(uint8_t b) override { p_->write_data(b); }
  void write_modem(uint8_t v) override { p_->write_modem(v); }
  int16_t read_data(uint64_t until_us) override { return p_->read_data(until_us); }
  std::string error() const override { return p_->error(); }
  std::string line_error() const override { return p_->line_error(); }
  bool line_broken() const override { return p_->line_broken(); }
  bool paced() const override { return p_->paced(); }
  int64_t line_char_ns() const override { return p_->line_char_ns(); }

 private:
  std::unique_ptr<platform::SerialPort> p_;
};

// The FM broadcast carriers of the built-in plan, with their letters.
struct Carrier {
  long count;
  char letter;
};
constexpr Carrier kFm[] = {{881000, 'N'}, {893000, 'K'}, {927000, 'P'}, {954000, 'L'},
                           {989000, 'M'}, {1015000, 'I'}, {1043000, 'O'}, {1077000, 'J'}};

// Guards against a band sweep over a dongle that loses a carrier, puts it in another column of
// the CSV or the plot, or shows a false peak at a hop's centre (the spur, an image) or edge.
TEST_F(AnlTest, SweepOverTheSimulatedDongleShowsEachFmCarrierInItsOwnColumn) {
  platform::set_serial_port(0, dongle());
  Form f;
  f.mhz = "0088", f.modo = "W", f.step = "100", f.campioni = "200";
  type_form(f);
  type_at(kAfterSweep, "\x1b");
  ASSERT_EQ(run(), 0);
  std::istringstream csv(env.read("qvnanl.csv"));
  std::string riga;
  std::getline(csv, riga);
  int colonne = 0;
  while (std::getline(csv, riga)) {
    SCOPED_TRACE(riga);
    ++colonne;
    const long count = std::lround(std::stod(riga) * 10000);
    const int livello = std::stoi(riga.substr(riga.find(',') + 1));
    long lontano = 1L << 30;
    for (const Carrier& c : kFm) {
      lontano = std::min(lontano, std::abs(count - c.count));
      if (count == c.count) {
        EXPECT_EQ(livello, c.letter - 'A' + 1);
      }
    }
    if (lontano >= 2000) {
      EXPECT_EQ(livello, 0) << "nothing 200 kHz or more from every carrier";
    }
    // The plot's column is the CSV's: a bar in the plot's colour up to the level, none above.
    for (int y = 19; y < 289 - 18 * livello; ++y) ASSERT_NE(fb().at(colonne, y), 3) << "above the bar, y " << y;
    // The grid is drawn again over the bars: its pixels may stand inside one.
    for (int y = 289 - 18 * livello; y <= 288; ++y) ASSERT_NE(fb().at(colonne, y), 0) << "in the bar, y " << y;
  }
  EXPECT_EQ(colonne, 201);
  EXPECT_EQ(shown(38, 24, 11), "Passata in ");
}

struct DongleScan : ::testing::Test {
  TestEnv env;
  DongleScan() {
    link_reset();
    tuning = TuningState{};
    // Carriers on the 25 kHz raster, none on F1, without on/off patterns.
    env.write("piano.txt",
              "145.1000 N 12000 I\n145.2500 N 12000 K\n145.5000 N 12000 N\n145.7750 N 12000 F\n"
              "145.9000 N 12000 B\n146.0000 N 12000 J\n");
  }
  V scan(std::unique_ptr<platform::SerialPort> port) {
    platform::set_serial_port(0, std::move(port));
    init_porta();
    env.keys.type("\rN01450000N\r0146000\rK25\r\r");
    // ESC once the second pass starts: row 5 says so before its first channel is measured.
    bool fatto = false;
    platform::set_key_pump([&] {
      if (!fatto && env.text(10, 5, 40).find("LOOP = 2") != std::string::npos) {
        fatto = true;
        platform::inject_key(platform::key::Esc);
      }
    });
    f1f2('M');
    platform::set_key_pump(nullptr);
    V out;
    std::istringstream in(env.read("QVNTMP.TMP"));
    for (std::string l; std::getline(in, l);) out.push_back(l.substr(0, 12));
    return out;
  }
};

// Guards against the band scan over a dongle storing other channels, or in another order,
// than the same scan channel by channel on the same dongle.
TEST_F(DongleScan, ScannerEMemorizzaStoresTheSameLinesAsChannelByChannel) {
  const std::string args = ",band=" + (env.dir / "piano.txt").string();
  const V uno = scan(std::make_unique<OneByOne>(dongle(args)));
  EXPECT_EQ(uno, (V{"T0145.100.0N", "T0145.250.0N", "T0145.500.0N", "T0145.775.0N", "T0145.900.0N",
                    "T0146.000.0N"}));
  EXPECT_EQ(scan(dongle(args)), uno);
}

// Guards against a measurement that goes on to its end once stopped, and a channel read on the
// band measurement's last tuning instead of its own.
TEST(DonglePort, StopEndsTheMeasurementAndTheChannelReadsItsOwnLevelAfter) {
  TestEnv env;
  std::unique_ptr<platform::SerialPort> port = dongle();
  ASSERT_TRUE(port->init(0xC7));
  auto level_at = [&](const std::string& cmd) {
    for (char c : cmd + "\r") port->write_data(static_cast<uint8_t>(c));
    for (int i = 0; i < 5; ++i) {
      for (char c : std::string("Y\r")) port->write_data(static_cast<uint8_t>(c));
      if (int16_t v = port->read_data(0); v != platform::kNoReply) return static_cast<char>(v);
    }
    return '?';
  };
  EXPECT_EQ(level_at("T0092.700.0W"), 'P');
  platform::BandMeter* m = port->band_meter();
  ASSERT_NE(m, nullptr);
  std::vector<int16_t> levels(601, 0);
  int asked = 0;
  EXPECT_FALSE(m->measure({880000, 333, 601, 'W', false}, levels, [&] { return ++asked == 3; }));
  const long unmeasured = std::count(levels.begin(), levels.end(), platform::kNoReply);
  EXPECT_GT(unmeasured, 500) << "stopped within its first hops";
  // A full measurement elsewhere, then the channel again.
  std::vector<int16_t> two_m(41);
  ASSERT_TRUE(m->measure({1450000, 250, 41, 'N', false}, two_m, nullptr));
  EXPECT_EQ(two_m[20], 'N') << "145.500 MHz";
  EXPECT_EQ(level_at("T0092.700.0W"), 'P');
  EXPECT_EQ(level_at("T0092.900.0W"), '%');
}

}  // namespace
