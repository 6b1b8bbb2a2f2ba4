// The QUORVAN through the suite's own link (common/receiver_link): tx_freq sends a command
// string, rx_car asks for the level, both paced by rs232.rit.
#pragma once
#include "qvnrigd/radio.h"

namespace qvnrigd {

class LinkRadio : public Radio {
 public:
  void tune(const std::string& command) override;
  int16_t level() override;
  std::string line_error() override;
};

}  // namespace qvnrigd
