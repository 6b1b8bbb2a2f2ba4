// The receiver link on a recording port and the virtual clock: the order of register writes
// and the waits before each, the port change, a device that cannot be opened, and the
// pacing-delay form.
#include "qvnmain/link.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/grafica.h"
#include "platform/terminal/display.h"
#include "platform/terminal/keyboard.h"
#include "platform/serial/serial.h"
#include "tests/support/test_env.h"

namespace {

struct Event {
  int port;
  char kind;  // 'i' init, 'm' modem control, 'd' data write, 'r' data read
  uint8_t byte;
  uint64_t at_ms;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{" << e.port << " " << e.kind << " 0x" << std::hex << int(e.byte) << std::dec
            << " @" << e.at_ms << "}";
}

// A port that records every register access with the virtual time it happened.
class RecordingPort : public platform::SerialPort {
 public:
  RecordingPort(int port, std::vector<Event>& log) : port_(port), log_(log) {}
  bool init(uint8_t params) override {
    add('i', params);
    return failure.empty();
  }
  void write_data(uint8_t b) override { add('d', b); }
  void write_modem(uint8_t v) override { add('m', v); }
  int16_t read_data(uint64_t) override {
    add('r', reg);
    return reg;
  }
  std::string error() const override { return failure; }
  std::string line_error() const override { return broken; }

  int16_t reg = 0;
  std::string failure;  // init fails with this text when set
  std::string broken;   // the line's broken-line text

 private:
  void add(char kind, int16_t b) {
    log_.push_back({port_, kind, static_cast<uint8_t>(b), platform::clock().now_ms()});
  }
  int port_;
  std::vector<Event>& log_;
};

// A display that lets a test look at the screen whenever the program shows it.
class WatchingDisplay : public platform::NullDisplay {
 public:
  void flush(const platform::Screen& s) override {
    if (on_flush) on_flush(s);
  }
  std::function<void(const platform::Screen&)> on_flush;
};

struct LinkTest : ::testing::Test {
  TestEnv env;
  std::vector<Event> log;
  RecordingPort* com[2];

  LinkTest() {
    for (int p = 0; p < 2; ++p) {
      auto port = std::make_unique<RecordingPort>(p, log);
      com[p] = port.get();
      platform::set_serial_port(p, std::move(port));
    }
    link_reset();
  }
  // The log with times made relative to the first event.
  std::vector<Event> relative() const {
    std::vector<Event> out = log;
    for (Event& e : out) e.at_ms -= log.front().at_ms;
    return out;
  }
  WatchingDisplay& watch() {
    auto d = std::make_unique<WatchingDisplay>();
    WatchingDisplay& ref = *d;
    platform::set_display(std::move(d));
    return ref;
  }
  void type(const std::string& text) { env.keys.type(text); }
};

TEST_F(LinkTest, TxFreqWaitsBeforeEveryStepAndSendsExactlyTwelveCharactersAndCr) {
  // Guards against a missing wait (14 in all), a wrong modem value or characters past the 12th.
  rs232.rit = 9;
  const uint64_t pauses = env.clock.pauses();
  tx_freq("T1950.101.0AXYZ");
  std::vector<Event> want = {{0, 'm', 0x01, 0}};
  const std::string cmd = "T1950.101.0A";
  for (size_t i = 0; i < cmd.size(); ++i)
    want.push_back({0, 'd', static_cast<uint8_t>(cmd[i]), 9 * (i + 2)});
  want.push_back({0, 'd', 0x0D, 9 * 14});
  EXPECT_EQ(relative(), want);
  EXPECT_EQ(env.clock.pauses() - pauses, 14u);
}

TEST_F(LinkTest, RxCarAsksForTheLevelAndReturnsTheDataRegisterAsItIs) {
  // Guards against a wrong request, a missing RTS step, a high byte coming back negative or
  // "no reply" taken for a byte.
  for (int16_t reg : {int16_t{'K'}, int16_t{'%'}, int16_t{0xC3}, int16_t{0}, platform::kNoReply}) {
    SCOPED_TRACE(int(reg));
    log.clear();
    com[0]->reg = reg;
    const uint64_t pauses = env.clock.pauses();
    EXPECT_EQ(rx_car(), reg);
    const std::vector<Event> want = {
        {0, 'm', 0x01, 0}, {0, 'd', 'Y', 7}, {0, 'd', 0x0D, 14}, {0, 'm', 0x02, 21},
        {0, 'r', static_cast<uint8_t>(reg), 28}};
    EXPECT_EQ(relative(), want);
    EXPECT_EQ(env.clock.pauses() - pauses, 4u);
  }
}

TEST_F(LinkTest, TxRaisesDtrAndWaitsOneMillisecondWhateverTheDelay) {
  // Guards against tx using the pacing delay.
  for (int16_t rit : {1, 7, 100}) {
    SCOPED_TRACE(rit);
    log.clear();
    rs232.rit = rit;
    const uint64_t t0 = env.clock.now_ms();
    tx();
    EXPECT_EQ(relative(), (std::vector<Event>{{0, 'm', 0x01, 0}}));
    EXPECT_EQ(env.clock.now_ms() - t0, 1u);
  }
}

TEST_F(LinkTest, PortChangeSetsTheAddressesAndInitialisesTheNewPort) {
  // Guards against bytes going to the old port or the new port left uninitialised.
  struct Case {
    int scelta;
    int16_t porta, ind_dati, ind_modo;
  };
  const Case cases[] = {{8, 1, 0x2F8, 0x2FC}, {7, 0, 0x3F8, 0x3FC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scelta);
    log.clear();
    cambia_porta(c.scelta);
    EXPECT_EQ(rs232.porta, c.porta);
    EXPECT_EQ(rs232.ind_dati, c.ind_dati);
    EXPECT_EQ(rs232.ind_modo, c.ind_modo);
    rx_car();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].kind, 'i');
    EXPECT_EQ(log[0].byte, 0xC7);
    for (const Event& e : log) EXPECT_EQ(e.port, c.porta) << e;
  }
}

TEST_F(LinkTest, ChoiceOtherThanTheTwoPortsChangesNothing) {
  // Guards against ESC (-1) from the port choice touching the port.
  cambia_porta(8);
  log.clear();
  cambia_porta(-1);
  EXPECT_EQ(rs232.porta, 1);
  EXPECT_EQ(rs232.ind_dati, 0x2F8);
  EXPECT_TRUE(log.empty());
}

TEST_F(LinkTest, DeviceThatCannotBeOpenedIsReportedOnceAndStartUpGoesOn) {
  // Guards against a silent failure, a hang, or the message staying over the next screen.
  com[0]->failure = "Porta COM1 (QVN_COM1=/dev/ttyS0): non esiste";
  std::vector<std::string> shown;
  watch().on_flush = [&](const platform::Screen& s) {
    std::string t = s.text(2, 25, 78);
    if (shown.empty() || shown.back() != t) shown.push_back(t);
  };
  gotoxy(5, 5);
  init_porta();
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.front().find("Porta COM1 (QVN_COM1=/dev/ttyS0): non esiste"), std::string::npos);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(env.speaker.bells(), 1);
  EXPECT_EQ(env.text(2, 25, 78), std::string(78, ' '));
  EXPECT_EQ(wherex(), 5);
  EXPECT_EQ(wherey(), 5);
}

TEST_F(LinkTest, DeviceErrorMessageGivesWayToAKeyAndLeavesItForTheMenu) {
  // Guards against the message holding the operator up, or swallowing the key that was meant
  // for the menu under it.
  com[0]->failure = "Porta COM1 (QVN_COM1=/dev/ttyS0): non esiste";
  env.keys.key_at(300, 0x5000);
  init_porta();
  EXPECT_LT(env.clock.now_ms(), 1000u);
  EXPECT_EQ(env.text(2, 25, 78), std::string(78, ' '));
  ASSERT_TRUE(platform::key_waiting());
  EXPECT_EQ(platform::read_key(), 0x5000);
}

TEST_F(LinkTest, ABrokenLineIsSaidOnRow25UntilItIsBack) {
  // Guards against a dead line going unnoticed, the text lost when a function rewrites row 25,
  // a bell at every exchange, or the function's own row 25 not coming back with the line.
  const std::string said = "Linea COM1 (QVN_COM1=/dev/ttyUSB0) interrotta: dispositivo scomparso";
  init_porta();
  vis_25("ESC per terminare", 14, 2);
  const std::string help = env.row(25);
  rx_car();
  EXPECT_EQ(env.row(25), help);

  com[0]->broken = said;
  rx_car();
  EXPECT_NE(env.row(25).find(said), std::string::npos) << env.row(25);
  EXPECT_EQ(env.attr(40, 25), 0x4E);
  tx_freq("T0145.000.0N");
  EXPECT_EQ(env.speaker.bells(), 1);
  vis_25("ESC termina,  ENTER continua ", 4, 2);  // the function writes row 25 meanwhile
  const std::string prompt = env.row(25);
  rx_car();
  EXPECT_NE(env.row(25).find(said), std::string::npos);
  EXPECT_EQ(env.speaker.bells(), 1);

  com[0]->broken.clear();
  rx_car();
  EXPECT_EQ(env.row(25), prompt);
  EXPECT_EQ(env.attr(40, 25), 0x24);
  com[0]->broken = said;  // broken again: said again, with a bell
  rx_car();
  EXPECT_NE(env.row(25).find(said), std::string::npos);
  EXPECT_EQ(env.speaker.bells(), 2);
}

// The pacing-delay form, as the operator types into it.
struct RitardoCase {
  const char* name;
  const char* keys;  // typed text; \x1b is ESC
  int result;
  int bells;
};

TEST(Ritardo, FormAcceptsOnly1To100AndAsksAgainUntilConfirmed) {
  // Guards against a delay over 100 getting through, a missing beep on the repeated entry, or a
  // rejected confirmation keeping the form's answer.
  const RitardoCase cases[] = {
      {"250 refused, beep after the next entry, 100 accepted", "250100\r", 100, 1},
      {"N at the confirmation asks again", "50\rN7\r\r", 7, 0},
      {"lower-case s is not S", "30\rs40\rS", 40, 0},
      {"ESC at the confirmation asks again", "30\r\x1b" "40\r\r", 40, 1},
      {"ESC in the field asks again", "\x1b" "20\r\r", 20, 2},
      {"0 and nothing are asked again by the field itself", "0\r\r5\r\r", 5, 0},
  };
  for (const RitardoCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    link_reset();
    env.keys.type(c.keys);
    EXPECT_EQ(rs232_ritardo(), c.result);
    EXPECT_EQ(rs232.rit, c.result);
    EXPECT_EQ(env.speaker.bells(), c.bells);
    EXPECT_EQ(env.keys.remaining(), 0u);
    // Closing blanks the form's characters and leaves its colours.
    for (int y = 17; y <= 21; ++y) EXPECT_EQ(env.text(48, y, 30), std::string(30, ' ')) << y;
    EXPECT_EQ(env.attr(48, 17), 0x2E);
    EXPECT_EQ(env.text(2, 25, 78), std::string(78, ' '));
  }
}

TEST(Ritardo, ArrowAtTheConfirmationIsNoAnswer) {
  // Guards against an arrow's 0 passing for ENTER (the delay confirmed unasked) and its scan
  // code then landing in the next field.
  TestEnv env;
  link_reset();
  env.keys.type("50\r");
  env.keys.keys({platform::key::Up});
  env.keys.type("N9\r\r");
  EXPECT_EQ(rs232_ritardo(), 9);
  EXPECT_EQ(env.speaker.bells(), 2);
  EXPECT_EQ(env.keys.remaining(), 0u);
}

TEST_F(LinkTest, RitardoFormShowsAndUsesTheNewDelayWhileAskingForConfirmation) {
  // Guards against the delay taking effect only after the confirmation, and against the
  // repeated form showing the old value.
  struct Seen {
    int rit;
    std::string title, value;
  };
  std::vector<Seen> at_confirmation;
  std::vector<std::string> titles;
  watch().on_flush = [&](const platform::Screen& s) {
    const std::string title = s.text(55, 17, 22);
    if (titles.empty() || titles.back() != title) titles.push_back(title);
    if (s.text(49, 21, 21) == " Dati corretti (S)/N " &&
        s.text(2, 25, 78).find("ENTER e` equivalente a S (Si);  N (No).") != std::string::npos)
      at_confirmation.push_back({rs232.rit, title, s.text(67, 19, 2)});
  };
  type("50\rN");
  type("9\r\r");
  EXPECT_EQ(rs232_ritardo(), 9);
  ASSERT_EQ(at_confirmation.size(), 2u);
  EXPECT_EQ(at_confirmation[0].rit, 50);
  EXPECT_EQ(at_confirmation[0].value, "50");
  EXPECT_EQ(at_confirmation[1].rit, 9);
  EXPECT_EQ(at_confirmation[1].title, "Ritardo attuale 50 mS ");
  EXPECT_EQ(titles.front(), "Ritardo attuale 7 mS ═");
}

TEST_F(LinkTest, RitardoFormLayout) {
  // Guards against the prompt or the field moving: the field must start right after the prompt.
  std::string prompt, message;
  int field_x = 0;
  uint8_t field_back = 0;
  watch().on_flush = [&](const platform::Screen& s) {
    if (field_x == 0 && s.text(2, 25, 78).find("Inserisci il ritardo") != std::string::npos) {
      prompt = s.text(48, 19, 19);
      message = s.text(2, 25, 78);
      field_x = s.cursor_x();
      field_back = s.attr_at(69, 19);
    }
  };
  type("10\r\r");
  rs232_ritardo();
  EXPECT_EQ(prompt, "║  Ritardo ....... ");
  EXPECT_EQ(field_x, 67);
  EXPECT_EQ(field_back, 0x22);
  EXPECT_EQ(message, std::string(13, ' ') + "Inserisci il ritardo TX_RX dati su RS_232 (1..100mS) " +
                         std::string(12, ' '));
}

}  // namespace
