#include "qvnrigd/link_radio.h"

#include "common/rs232.h"

namespace qvnrigd {

void LinkRadio::tune(const std::string& command) { tx_freq(command.c_str()); }

int16_t LinkRadio::level() { return rx_car(); }

// A port's notice that does not break the line (a radio refusing one channel) is no error here.
std::string LinkRadio::line_error() {
  if (rs232.state().kind != LineState::Kind::broken) return {};
  return rs232.state().text;
}

}  // namespace qvnrigd
