#include "qvnrigd/link_radio.h"

#include "common/receiver_link.h"
#include "platform/serial/serial.h"

namespace qvnrigd {

void LinkRadio::tune(const std::string& command) { tx_freq(command.c_str()); }

int16_t LinkRadio::level() { return rx_car(); }

// A port's notice that does not break the line (a radio refusing one channel) is no error here.
std::string LinkRadio::line_error() {
  if (!platform::serial_line_broken(rs232.porta)) return {};
  return platform::serial_line_error(rs232.porta);
}

}  // namespace qvnrigd
