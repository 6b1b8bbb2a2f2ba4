// The range scanner over a port that measures many channels at once (the test band meter on
// the in-process receiver), held to the channel-by-channel scan: the same lines stored, the
// same stops in the same order, ESC within one hop, and a broken line that stores nothing.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "qvnmain/f1f2.h"
#include "qvnmain/lib.h"
#include "qvnmain/link.h"
#include "tests/qvnmain/scan_port.h"
#include "tests/support/band_meter_sim.h"
#include "tests/support/test_env.h"

namespace {

using platform::key::Esc;
using V = std::vector<std::string>;
using BandPort = WithBandMeter<ScanPort>;

constexpr const char* kPrompt = "ESC termina. ENTER continua. M sintonia manuale.";
constexpr int kCanali = 41;  // 145.000 to 146.000 MHz by 25 kHz

std::string forms(const std::string& f1, const std::string& f2, const std::string& step) {
  return "N" + f1 + "0N\r" + f2 + "\r" + "K" + step + "\r\r";
}

// Hits ("B" and up) on the 25 kHz raster, a weak one at "A" (no hit) and one off the raster.
sim::SimOptions piano() {
  return with_plan({{1450000, 'N', 12000, 7},
                    {1450250, 'N', 12000, 3},
                    {1451125, 'N', 12000, 9},
                    {1454000, 'N', 12000, 1},
                    {1455000, 'N', 12000, 13},
                    {1459750, 'N', 12000, 0},
                    {1460000, 'N', 12000, 9}});
}

BandPort& install_band(sim::SimOptions opt) {
  auto p = std::make_unique<BandPort>([] { return platform::clock().now_ms(); }, std::move(opt));
  BandPort& ref = *p;
  platform::set_serial_port(0, std::move(p));
  return ref;
}

struct F1f2BandTest : ::testing::Test {
  TestEnv env;
  F1f2BandTest() {
    link_reset();
    tuning = TuningState{};
  }
  // The frequencies of QVNTMP.TMP's lines, in order.
  V stored() const {
    V out;
    std::istringstream in(env.read("QVNTMP.TMP"));
    for (std::string l; std::getline(in, l);) out.push_back(l.substr(0, 12));
    return out;
  }
};

// Guards against the band scan storing other channels, or in another order, than the scan
// that asks channel by channel: two passes of Scanner e Memorizza each way.
TEST_F(F1f2BandTest, StoresTheSameLinesAsChannelByChannel) {
  env.keys.type("\r" + forms("0145000", "0146000", "25"));
  ScanPort& uno = install_scan(piano());
  uno.on_request = [](ScanPort& p) {
    if (p.requests == 2 * kCanali) platform::inject_key(Esc);
  };
  f1f2('M');
  const V attese = stored();
  ASSERT_EQ(attese, (V{"T0145.000.0N", "T0145.025.0N", "T0145.400.0N", "T0145.500.0N",
                       "T0146.000.0N", "T0145.000.0N", "T0145.025.0N", "T0145.400.0N",
                       "T0145.500.0N", "T0146.000.0N"}));

  for (int per_capture : {16, 41, 80}) {
    SCOPED_TRACE(per_capture);
    env.keys.type("\r" + forms("0145000", "0146000", "25"));
    BandPort& banda = install_band(piano());
    banda.meter().per_capture = per_capture;
    const size_t giri_passata = (kCanali + per_capture - 1) / per_capture;
    banda.meter().on_hop = [&](SimBandMeter& m) {
      if (m.runs.size() == 2 * giri_passata) platform::inject_key(Esc);
    };
    f1f2('M');
    EXPECT_EQ(stored(), attese);
    EXPECT_TRUE(banda.tunes.empty()) << "no channel was asked for by itself";
    ASSERT_GE(banda.meter().runs.size(), 1u);
    const platform::BandRun& r = banda.meter().runs[0];
    EXPECT_EQ(r.first, 1450000);
    EXPECT_EQ(r.step, 250);
    EXPECT_EQ(r.count, std::min(per_capture, kCanali));
    EXPECT_EQ(r.mode, 'N');
    EXPECT_FALSE(r.attenuator);
  }
}

// Guards against Scanner S stopping elsewhere than on the first hit in scan order, not tuning
// the receiver to it (so it cannot be heard), or going on from a stale measurement after ENTER.
TEST_F(F1f2BandTest, ScannerSStopsOnTheSameHitsAndTunesToEach) {
  // The frequency shown at each stop; ENTER goes on, ESC at the sixth.
  auto fermate = [&](ScanPort&) {
    V viste;
    bool risposto = false;
    platform::set_key_pump([&] {
      if (env.row(25).find(kPrompt) == std::string::npos) {
        risposto = false;
        return;
      }
      if (risposto) return;
      risposto = true;
      viste.push_back(env.text(23, 5, 12));
      platform::inject_key(viste.size() == 6 ? Esc : platform::key::Enter);
    });
    env.keys.type(forms("0145000", "0146000", "25"));
    f1f2('S');
    platform::set_key_pump(nullptr);
    return viste;
  };
  const V uno = fermate(install_scan(piano()));
  ASSERT_EQ(uno, (V{"T0145.000.0N", "T0145.025.0N", "T0145.400.0N", "T0145.500.0N",
                    "T0146.000.0N", "T0145.000.0N"}));
  BandPort& banda = install_band(piano());
  banda.meter().per_capture = 16;
  EXPECT_EQ(fermate(banda), uno);
  EXPECT_EQ(banda.tunes, uno) << "tuned to each channel it stopped on, and to no other";
}

// Guards against ESC waiting for the end of a long measurement: the meter is asked to stop
// before every hop, and ESC typed during a hop ends the scan before the next one.
TEST_F(F1f2BandTest, EscEndsTheScanAtTheNextHop) {
  env.keys.type("\r" + forms("0145000", "0146000", "25"));
  BandPort& banda = install_band(piano());
  SimBandMeter& m = banda.meter();
  m.per_capture = 41;
  m.per_hop = 8;
  m.on_hop = [](SimBandMeter& mm) {
    if (mm.hops == 3) platform::inject_key(Esc);
  };
  f1f2('M');
  EXPECT_EQ(m.hops, 3);
  EXPECT_EQ(m.stops_asked, 4) << "asked before each hop";
  EXPECT_TRUE(stored().empty()) << "nothing of the measurement ESC broke off is judged";
  EXPECT_EQ(env.text(2, 5, 76), std::string(76, ' ')) << "the scanner's rows are cleared";
}

// Guards against a broken line's measurement passing for levels: nothing is stored while the
// line is broken, row 25 says why, and the scan goes on once it is back.
TEST_F(F1f2BandTest, BrokenLineStoresNothingUntilItIsBack) {
  env.keys.type("\r" + forms("0145000", "0146000", "25"));
  BandPort& banda = install_band(piano());
  init_porta();
  banda.cut("Linea COM1 (QVN_COM1=sim) interrotta");
  std::string riga25;
  int giri = 0;
  banda.meter().on_hop = [](SimBandMeter& m) {
    if (m.hops == 1) platform::inject_key(Esc);
  };
  platform::set_key_pump([&] {
    if (!banda.meter().runs.empty() && ++giri == 20) {
      riga25 = env.row(25);
      EXPECT_TRUE(stored().empty());
      banda.mend();
    }
  });
  f1f2('M');
  platform::set_key_pump(nullptr);
  EXPECT_NE(riga25.find("Linea COM1 (QVN_COM1=sim) interrotta"), std::string::npos) << riga25;
  EXPECT_EQ(stored(), (V{"T0145.000.0N", "T0145.025.0N", "T0145.400.0N", "T0145.500.0N",
                         "T0146.000.0N"}));
}

}  // namespace
