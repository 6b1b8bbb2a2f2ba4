// The QUORVAN behind qvnrigd: only a broken line is an error for the network client; a port's
// notice that leaves the line working (a radio refusing one channel) is not.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/rs232.h"
#include "platform/serial/serial.h"
#include "qvnrigd/link_radio.h"

namespace {

class NoticePort : public platform::SerialPort {
 public:
  NoticePort(std::string text, bool broken) : text_(std::move(text)), broken_(broken) {}
  bool init(uint8_t) override { return true; }
  void write_data(uint8_t) override {}
  void write_modem(uint8_t) override {}
  int16_t read_data(uint64_t) override { return '%'; }
  std::string line_error() const override { return text_; }
  bool line_broken() const override { return broken_; }

 private:
  std::string text_;
  bool broken_;
};

TEST(LinkRadio, OnlyABrokenLineIsAnError) {
  struct Case {
    const char* text;
    bool broken;
    const char* error;
  };
  const Case cases[] = {
      {"", false, ""},
      {"La radio non riceve questa frequenza", false, ""},
      {"Linea COM1 (QVN_COM1=x) interrotta", true, "Linea COM1 (QVN_COM1=x) interrotta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    link_reset();
    platform::set_serial_port(rs232.porta, std::make_unique<NoticePort>(c.text, c.broken));
    qvnrigd::LinkRadio radio;
    radio.level();  // the line's state is what the last exchange found
    EXPECT_EQ(radio.line_error(), c.error);
  }
}

}  // namespace
