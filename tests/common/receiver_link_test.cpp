// The link object's rules on a port that keeps the time of every byte and answers after a
// chosen delay, on a clock in microseconds whose pauses may end late: the pacing schedule
// absorbs late wake-ups, a port that takes whole messages gets no waits, a late reply is
// waited for and learnt from and never answers a later request, a silent receiver is said,
// and a key ends the wait with the tuning sent at the next exchange.
#include "common/receiver_link.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/serial/serial.h"
#include "tests/support/test_env.h"

namespace {

// Microseconds; every pause ends `late_us` after its deadline, as on a loaded machine.
class LateClock : public platform::Clock {
 public:
  explicit LateClock(uint64_t late_us) : late_(late_us) {}
  void pause_ms(int64_t ms) override {
    if (ms > 0) now_ += static_cast<uint64_t>(ms) * 1000 + late_;
  }
  uint64_t now_ms() override { return now_ / 1000; }
  uint64_t now_us() override { return now_; }
  void pause_until_us(uint64_t t) override {
    ++pauses;
    if (t > now_) now_ = t + late_;
  }
  std::tm local_time() override { return {}; }
  void advance_to(uint64_t t) { now_ = std::max(now_, t); }
  int pauses = 0;

 private:
  uint64_t now_ = 1000000;
  uint64_t late_;
};

struct Sent {
  uint8_t byte;
  uint64_t at_us;
};

// Answers "Y" CR with `reply` after `delay_us` (never when it is 0), as a receiver on a line
// without time; a write discards what arrived before it.
class TimedPort : public platform::SerialPort {
 public:
  TimedPort(LateClock& c, int64_t char_ns, bool paced) : clock_(c), char_ns_(char_ns), paced_(paced) {}
  bool init(uint8_t) override { return true; }
  void write_data(uint8_t b) override {
    sent.push_back({b, clock_.now_us()});
    last_write_ = clock_.now_us();
    if (b == '\r' && msg_ == "Y" && delay_us > 0) pending_.push_back(last_write_ + delay_us);
    msg_ = b == '\r' ? std::string() : msg_ + static_cast<char>(b);
  }
  void write_modem(uint8_t) override {}
  int16_t read_data(uint64_t until_us) override {
    for (uint64_t due : pending_)
      if (due > last_write_ && due <= until_us) {
        clock_.advance_to(due);
        return reply;
      }
    clock_.advance_to(until_us);
    return platform::kNoReply;
  }
  bool paced() const override { return paced_; }
  int64_t line_char_ns() const override { return char_ns_; }

  std::vector<Sent> sent;
  uint64_t delay_us = 3000;
  char reply = 'K';

 private:
  LateClock& clock_;
  int64_t char_ns_;
  bool paced_;
  std::string msg_;
  uint64_t last_write_ = 0;
  std::deque<uint64_t> pending_;
};

struct LinkObject : ::testing::Test {
  TestEnv env;
  LateClock* clock = nullptr;
  TimedPort* port = nullptr;
  ReceiverLink link;

  void make(uint64_t late_us, int64_t char_ns = 0, bool paced = true) {
    auto c = std::make_unique<LateClock>(late_us);
    clock = c.get();
    platform::set_clock(std::move(c));
    auto p = std::make_unique<TimedPort>(*clock, char_ns, paced);
    port = p.get();
    platform::set_serial_port(0, std::move(p));
    link.open();
  }
};

TEST_F(LinkObject, EachByteKeepsItsSlotWhenWakeUpsComeLate) {
  // Guards against the oversleep of every wait added up: the tuning's last byte 14 late
  // wake-ups behind its time instead of one.
  struct Row {
    int rit;
    int64_t char_ns;
  };
  const Row rows[] = {{7, 0}, {3, 2291666}, {1, 2291666}, {2, 2291666}};
  for (const Row& r : rows) {
    SCOPED_TRACE("rit " + std::to_string(r.rit) + ", line " + std::to_string(r.char_ns) + " ns");
    make(300, r.char_ns);
    link.rit = static_cast<int16_t>(r.rit);
    const uint64_t t0 = clock->now_us();
    link.tune("T0145.500.0N");
    ASSERT_EQ(port->sent.size(), 13u);
    const uint64_t gap = std::max<uint64_t>(static_cast<uint64_t>(r.rit) * 1000, static_cast<uint64_t>(r.char_ns / 1000));
    for (size_t k = 0; k < port->sent.size(); ++k) {
      const uint64_t slot = t0 + 2 * static_cast<uint64_t>(r.rit) * 1000 + k * gap;
      EXPECT_GE(port->sent[k].at_us, slot - 1) << "byte " << k;
      EXPECT_LE(port->sent[k].at_us, slot + 300) << "byte " << k;
    }
  }
}

TEST_F(LinkObject, AnExchangeRightAfterAnotherKeepsItsScheduleOneAfterAPauseWaitsInFull) {
  // Guards against the program's own time between a tuning and its level request (and a late
  // wake-up) added to every channel, and against a pause's first bytes sent without their waits.
  for (int rit : {1, 3}) {
    SCOPED_TRACE("rit " + std::to_string(rit));
    const int64_t char_ns = 2291666;
    make(300, char_ns);
    link.rit = static_cast<int16_t>(rit);
    const uint64_t t0 = clock->now_us();
    link.tune("T0145.500.0N");
    const uint64_t gap = std::max<uint64_t>(static_cast<uint64_t>(rit) * 1000, char_ns / 1000);
    const uint64_t cr_slot = t0 + 2 * static_cast<uint64_t>(rit) * 1000 + 12 * gap;
    clock->advance_to(clock->now_us() + 200);  // the screen drawn in between
    EXPECT_EQ(link.level(), 'K');
    ASSERT_EQ(port->sent.size(), 15u);
    EXPECT_GE(port->sent[13].at_us, cr_slot + gap - 1);
    EXPECT_LE(port->sent[13].at_us, cr_slot + gap + 300);

    clock->advance_to(clock->now_us() + 1000000);
    const uint64_t t1 = clock->now_us();
    link.tune("T0145.525.0N");
    ASSERT_EQ(port->sent.size(), 28u);
    EXPECT_GE(port->sent[15].at_us, t1 + 2 * static_cast<uint64_t>(rit) * 1000);
  }
}

TEST_F(LinkObject, APortThatTakesWholeMessagesGetsNoWaits) {
  // Guards against the Ritardo waits slowing a port that needs none (an SDR dongle).
  make(0, 0, false);
  link.rit = 20;
  const uint64_t t0 = clock->now_us();
  link.tune("T0145.500.0N");
  EXPECT_EQ(link.level(), 'K');
  EXPECT_EQ(clock->pauses, 0);
  ASSERT_EQ(port->sent.size(), 15u);
  for (const Sent& s : port->sent) EXPECT_EQ(s.at_us, t0);
}

TEST_F(LinkObject, ALateReplyIsWaitedForAndNeverAnswersTheNextRequest) {
  // Guards against the next request sent while the late reply is on its way, which then
  // answers it; and against the window not learning the receiver's time.
  for (uint64_t delay_ms : {150, 300, 1000}) {
    SCOPED_TRACE(std::to_string(delay_ms) + " ms");
    make(0);
    port->delay_us = delay_ms * 1000;
    link.tune("T0145.500.0N");
    EXPECT_EQ(link.level(), platform::kNoReply);  // the first window is 40 ms
    const uint64_t asked = port->sent.back().at_us;
    port->reply = 'C';
    EXPECT_EQ(link.level(), 'C');
    ASSERT_EQ(port->sent.size(), 17u);
    EXPECT_GE(port->sent[15].at_us, asked + delay_ms * 1000) << "asked before the late reply came";
    EXPECT_GE(link.allowance_us(), delay_ms * 1000);
    EXPECT_EQ(link.state().kind, LineState::Kind::working);
  }
}

TEST_F(LinkObject, AReceiverThatLetsTheWaitRunOutIsSaidSilentUntilItAnswers) {
  // Guards against a silent receiver looking like no signal, and the text staying after it
  // answers again.
  make(0);
  port->delay_us = 0;
  link.tune("T0145.500.0N");
  EXPECT_EQ(link.level(), platform::kNoReply);
  EXPECT_EQ(link.state().kind, LineState::Kind::working);
  EXPECT_EQ(link.level(), platform::kNoReply);
  EXPECT_EQ(link.state().kind, LineState::Kind::silent);
  EXPECT_NE(link.state().text.find("Linea COM1 (QVN_COM1="), std::string::npos) << link.state().text;
  EXPECT_NE(link.state().text.find("il ricevitore non risponde"), std::string::npos) << link.state().text;
  port->delay_us = 3000;
  EXPECT_EQ(link.level(), 'K');
  EXPECT_EQ(link.state(), LineState{});
}

TEST_F(LinkObject, AKeyEndsTheWaitAndTheTuningGoesAtTheNextExchange) {
  // Guards against ESC held up by the wait for a late reply, and a tuning lost to it.
  make(0);
  port->delay_us = 0;
  bool key = false;
  link.set_interrotto([&] { return key; });
  link.tune("T0145.500.0N");
  EXPECT_EQ(link.level(), platform::kNoReply);
  const size_t before = port->sent.size();
  const uint64_t t0 = clock->now_us();
  key = true;
  link.tune("T0145.525.0N");
  EXPECT_EQ(port->sent.size(), before) << "sent while the late reply was awaited";
  EXPECT_LE(clock->now_us() - t0, 20000u);
  key = false;
  port->delay_us = 3000;
  EXPECT_EQ(link.level(), 'K');
  std::string after;
  for (size_t i = before; i < port->sent.size(); ++i) after += static_cast<char>(port->sent[i].byte);
  EXPECT_EQ(after, "T0145.525.0N\rY\r");
}

}  // namespace
