// The analyzer over a port that measures many channels at once (the test band meter on the
// in-process receiver): one measurement a sweep, the same files as the sweep that asks channel
// by channel, no pacing, the sweep's time on row 24, and ESC within one hop.
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "anl_fixture.h"
#include "sim/sim_port.h"
#include "tests/support/band_meter_sim.h"

using namespace qvnanl;

namespace {

using BandSim = WithBandMeter<sim::SimPort>;

// Carriers of several levels on the 25 kHz raster from 145 MHz, one between two columns.
sim::SimOptions piano() {
  sim::SimOptions o;
  o.plan = sim::BandPlan{{{1450000, 'N', 12000, 7},
                          {1451000, 'N', 12000, 15},
                          {1452125, 'N', 12000, 9},
                          {1455000, 'N', 12000, 3},
                          {1474750, 'N', 40000, 11}}};
  return o;
}

template <class Port>
Port& install(sim::SimOptions opt) {
  auto p = std::make_unique<Port>([] { return platform::clock().now_ms(); }, std::move(opt));
  Port& ref = *p;
  platform::set_serial_port(0, std::move(p));
  return ref;
}

}  // namespace

// Guards against the band sweep putting levels in other columns than the sweep channel by
// channel, writing other files, or pacing bytes it never sends.
TEST_F(AnlTest, BandSweepWritesTheSameFilesAsChannelByChannel) {
  type_form({});
  type_at(kAfterSweep, "\x1b");
  install<sim::SimPort>(piano());
  ASSERT_EQ(run(), 0);
  const std::string csv = env.read("qvnanl.csv");
  ASSERT_EQ(std::count(csv.begin(), csv.end(), '\n'), 102);
  ASSERT_NE(csv.find("\r\n145.1000,16\r\n"), std::string::npos) << csv;
  const std::vector<uint8_t> piatto(fb().data(), fb().data() + 640 * 480);

  fresh_graphics();
  type_form({});
  const uint64_t inizio = env.clock.now_ms();
  type_at(inizio + kAfterSweep, "\x1b");
  BandSim& banda = install<BandSim>(piano());
  banda.meter().per_hop = 30;
  ASSERT_EQ(run({"qvnanl", "0", "100"}), 0);
  EXPECT_EQ(env.read("qvnanl.csv"), csv);
  // The same plot, but for the text row 24 where the band sweep says its time.
  for (int y = 0; y < 480; ++y) {
    if (y / 16 == 23) continue;
    for (int x = 0; x < 640; ++x) ASSERT_EQ(fb().at(x, y), piatto[y * 640 + x]) << x << "," << y;
  }
  ASSERT_EQ(banda.meter().runs.size(), 1u);
  const platform::BandRun& r = banda.meter().runs[0];
  EXPECT_EQ(r.first, 1450000);
  EXPECT_EQ(r.step, 250);
  EXPECT_EQ(r.count, 101);
  EXPECT_EQ(r.mode, 'N');
  EXPECT_FALSE(r.attenuator);
  EXPECT_EQ(banda.sent(), "") << "no byte, so no pacing delay, whatever the delay argument";
  // The figure counts the measurement's four hops of 25 ms on the program's clock.
  std::smatch tempo;
  const std::string riga = shown(38, 24, 20);
  ASSERT_TRUE(std::regex_search(riga, tempo, std::regex(R"(^Passata in (\d+) ms)"))) << riga;
  EXPECT_GE(std::stoi(tempo[1]), 4 * 25);
}

// Guards against ESC waiting for the end of a sweep's measurement: the meter is asked to stop
// before every hop, and ESC typed during a hop ends the analyzer before the next one, with
// nothing drawn.
TEST_F(AnlTest, EscEndsABandSweepAtTheNextHop) {
  type_form({});
  BandSim& banda = install<BandSim>(piano());
  SimBandMeter& m = banda.meter();
  m.per_hop = 20;
  m.on_hop = [](SimBandMeter& mm) {
    if (mm.hops == 2) platform::inject_key(platform::key::Esc);
  };
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(m.hops, 2);
  EXPECT_EQ(m.stops_asked, 3);
  EXPECT_FALSE(env.exists("qvnanl.csv")) << "no sweep was finished";
}

// Guards against the band sweep's keys behaving otherwise than the sweep channel by channel:
// P typed during the measurement pauses the drawing until a key, and the sweep then ends; ENTER
// after it sweeps again, from a measurement of its own.
TEST_F(AnlTest, BandSweepPausesOnPAndRepeatsOnEnter) {
  type_form({});
  type_at(kAfterSweep, "\r");
  type_at(2 * kAfterSweep, "\x1b");
  BandSim& banda = install<BandSim>(piano());
  banda.meter().per_hop = 30;
  banda.meter().on_hop = [](SimBandMeter& m) {
    if (m.runs.size() == 1 && m.hops == 2) {
      platform::inject_key(platform::key_for_char('P'));
      platform::inject_key(platform::key::Enter);
    }
  };
  bool pausa = false;
  platform::set_key_pump([&] { pausa = pausa || env.row(25).find("PAUSA .... ENTER per proseguire") != std::string::npos; });
  ASSERT_EQ(run(), 0);
  platform::set_key_pump(nullptr);
  EXPECT_TRUE(pausa) << "the pause was said";
  ASSERT_EQ(banda.meter().runs.size(), 2u) << "one measurement a sweep";
  EXPECT_EQ(banda.meter().runs[1].first, 1450000) << "the repeat starts again at the start";
  const std::string csv = env.read("qvnanl.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 102) << "both sweeps ran to their end";
}
