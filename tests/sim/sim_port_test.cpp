// The in-process port: register semantics through outp/inp, latency and the write record.
#include "sim/sim_port.h"

#include <gtest/gtest.h>

#include "platform/serial.h"
#include "tests/support/test_env.h"

namespace {

void send(const std::string& s) {
  for (char c : s) platform::outp(0x3F8, static_cast<uint8_t>(c));
}

TEST(SimPort, DataRegisterKeepsTheLastReply) {
  // Guards against a read consuming the reply (the register keeps it) or a reply arriving
  // before the request's CR.
  TestEnv env;
  sim::SimPort& port = sim::install_sim();
  EXPECT_EQ(platform::bios_serial_init(0, 0xC7), "");
  EXPECT_EQ(port.inits, std::vector<uint8_t>{0xC7});
  EXPECT_EQ(platform::inp(0x3F8), 0);  // nothing received yet
  send("T0145.500.0N\rY");
  EXPECT_EQ(platform::inp(0x3F8), 0);
  send("\r");
  EXPECT_EQ(platform::inp(0x3F8), 'N');
  EXPECT_EQ(platform::inp(0x3F8), 'N');
  send("T0144.000.0N\r");
  EXPECT_EQ(platform::inp(0x3F8), 'N');  // stale until the next request
  send("Y\r");
  EXPECT_EQ(platform::inp(0x3F8), '%');
  EXPECT_EQ(platform::inp(0x2F8), 0);  // the other port is not this one
}

TEST(SimPort, LatencyHoldsTheReplyBack) {
  // Guards against the latency option being ignored or losing the reply.
  TestEnv env;
  sim::SimOptions o;
  o.latency_ms = 10;
  sim::SimPort& port = sim::install_sim(1, o);
  send("garbage");  // port 0: no effect on port 1
  for (char c : std::string("T0145.500.0N\rY\r")) platform::outp(0x2F8, static_cast<uint8_t>(c));
  EXPECT_EQ(platform::inp(0x2F8), 0);
  env.clock.advance(9);
  EXPECT_EQ(platform::inp(0x2F8), 0);
  env.clock.advance(1);
  EXPECT_EQ(platform::inp(0x2F8), 'N');
  EXPECT_EQ(port.sent(), "T0145.500.0N\rY\r");
}

TEST(SimPort, RecordsWritesWithTime) {
  // Guards against the record missing modem-control writes or their order and times.
  TestEnv env;
  sim::SimPort& port = sim::install_sim();
  platform::outp(0x3FC, 0x01);
  env.clock.advance(7);
  platform::outp(0x3F8, 'Y');
  env.clock.advance(7);
  platform::outp(0x3FC, 0x02);
  ASSERT_EQ(port.log.size(), 3u);
  EXPECT_EQ(port.log[0].kind, sim::Write::modem);
  EXPECT_EQ(port.log[0].byte, 0x01);
  EXPECT_EQ(port.log[0].time_ms, 0u);
  EXPECT_EQ(port.log[1].kind, sim::Write::data);
  EXPECT_EQ(port.log[1].byte, 'Y');
  EXPECT_EQ(port.log[1].time_ms, 7u);
  EXPECT_EQ(port.log[2].time_ms, 14u);
  EXPECT_EQ(port.modem(), 0x02);
}

TEST(SimPort, FollowsTheVirtualClockForPatterns) {
  // Guards against the in-process port reading a clock of its own instead of the platform's.
  TestEnv env;
  sim::install_sim();
  send("T0145.025.0N\rY\r");
  EXPECT_EQ(platform::inp(0x3F8), 'K');
  env.clock.advance(25000);
  send("Y\r");
  EXPECT_EQ(platform::inp(0x3F8), '%');
}

}  // namespace
