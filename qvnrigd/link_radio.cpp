#include "qvnrigd/link_radio.h"

#include "common/receiver_link.h"
#include "platform/serial.h"

namespace qvnrigd {

void LinkRadio::tune(const std::string& command) { tx_freq(command.c_str()); }

int16_t LinkRadio::level() { return rx_car(); }

std::string LinkRadio::line_error() { return platform::serial_line_error(rs232.porta); }

}  // namespace qvnrigd
