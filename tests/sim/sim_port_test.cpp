// The in-process port: register semantics through outp/inp, the line's time, the receiver's
// delay, a cut line and the write record.
#include "sim/sim_port.h"

#include <gtest/gtest.h>

#include "platform/serial/serial.h"
#include "tests/support/test_env.h"

namespace {

void send(const std::string& s) {
  for (char c : s) platform::outp(0x3F8, static_cast<uint8_t>(c));
}

TEST(SimPort, AReplyBelongsToItsRequest) {
  // Guards against a read returning a reply to an earlier request, a reply arriving before the
  // request has crossed the line, or a read that waits without end for a silent receiver.
  TestEnv env;
  sim::SimPort& port = sim::install_sim();
  EXPECT_EQ(platform::bios_serial_init(0, 0xC7), "");
  EXPECT_EQ(port.inits, std::vector<uint8_t>{0xC7});
  EXPECT_EQ(platform::inp(0x3F8), platform::kNoReply);  // nothing asked yet
  send("T0145.500.0N\rY");
  EXPECT_EQ(platform::inp(0x3F8), platform::kNoReply);
  send("\r");
  EXPECT_EQ(platform::inp(0x3F8), 'N');
  EXPECT_EQ(platform::inp(0x3F8), 'N');  // the register keeps it until the next write
  send("T0144.000.0N\r");
  EXPECT_EQ(platform::inp(0x3F8), platform::kNoReply);  // the old reply answers nothing new
  send("Y\r");
  EXPECT_EQ(platform::inp(0x3F8), '%');
  EXPECT_EQ(platform::inp(0x2F8), platform::kNoReply);  // the other port is not this one (silent)

  send("Y\r");  // answered, but a byte written before the read discards the reply
  env.clock.advance(20);
  send("T");
  EXPECT_EQ(platform::inp(0x3F8), platform::kNoReply);

  port.receiver().options().faults.silent = true;
  send("\rY\r");
  const uint64_t t0 = env.clock.now_ms();
  EXPECT_EQ(platform::inp(0x3F8), platform::kNoReply);
  EXPECT_LE(env.clock.now_ms() - t0, static_cast<uint64_t>(platform::kRegisterWindowUs / 1000 + 1));
}

TEST(SimPort, TheLineTakesItsTimeInBothDirections) {
  // Guards against bytes crossing faster than 4800 bit/s 8N2 (11 bits, 2.29 ms each), or the
  // receiver's own delay being ignored or losing the reply.
  struct Case {
    int latency_ms;
    uint64_t earliest_ms;  // the reply's first moment after the last write
  };
  for (const Case c : {Case{0, 5}, Case{10, 15}}) {
    SCOPED_TRACE(c.latency_ms);
    TestEnv env;
    sim::SimOptions o;
    o.latency_ms = c.latency_ms;
    sim::SimPort& port = sim::install_sim(1, o);
    send("garbage");  // port 0: no effect on port 1
    const uint64_t t0 = env.clock.now_ms();
    for (char ch : std::string("T0145.500.0N\rY\r")) platform::outp(0x2F8, static_cast<uint8_t>(ch));
    // 15 bytes: the 14 before the last each hold the line 2.29 ms.
    EXPECT_GE(env.clock.now_ms() - t0, 32u);
    const uint64_t t1 = env.clock.now_ms();
    EXPECT_EQ(platform::inp(0x2F8), 'N');
    EXPECT_GE(env.clock.now_ms() - t1, c.earliest_ms - 1);
    EXPECT_LE(env.clock.now_ms() - t1, c.earliest_ms + 1);
    EXPECT_EQ(port.sent(), "T0145.500.0N\rY\r");
  }
}

TEST(SimPort, ACutLineAnswersNothingUntilMended) {
  // Guards against a broken line still answering, or not saying that it is broken.
  TestEnv env;
  sim::SimPort& port = sim::install_sim();
  port.cut("Linea COM1 interrotta");
  send("Y\r");
  EXPECT_EQ(platform::inp(0x3F8), platform::kNoReply);
  EXPECT_EQ(platform::serial_line_error(0), "Linea COM1 interrotta");
  EXPECT_NE(platform::bios_serial_init(0, 0xC7), "");
  port.mend();
  EXPECT_EQ(platform::serial_line_error(0), "");
  send("Y\r");
  EXPECT_EQ(platform::inp(0x3F8), 'N');
}

TEST(SimPort, TheRecordOfWritesStaysBounded) {
  // Guards against a port that keeps every byte of a day of scanning.
  TestEnv env;
  sim::SimOptions o;
  o.log_capacity = 100;
  o.line_time = false;
  sim::SimPort& port = sim::install_sim(0, o);
  for (int i = 0; i < 1000; ++i) platform::outp(0x3F8, static_cast<uint8_t>(i));
  ASSERT_EQ(port.log.size(), 100u);
  EXPECT_EQ(port.log.front().byte, 900 % 256);
  EXPECT_EQ(port.log.back().byte, 999 % 256);
  o.log_capacity = 0;
  sim::SimPort& quiet = sim::install_sim(0, o);
  send("T0145.500.0N\rY\r");
  EXPECT_TRUE(quiet.log.empty());
  EXPECT_EQ(platform::inp(0x3F8), 'N');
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
