// qvnrigd: the QUORVAN for Hamlib's network clients. Owns the receiver's line through the
// suite's link and speaks rigctld's text protocol on TCP (127.0.0.1:4532 unless told).
#pragma once
#include <optional>
#include <ostream>
#include <string>

namespace qvnrigd {

struct Options {
  std::string device;  // empty: QVN_COM1 as it is, or its default
  int delay_ms = 7;
  std::string listen = "127.0.0.1";
  int port = 4532;
  int idle_s = 60;  // a newcomer may take the slot of a client without a command this long
  bool help = false;
  bool version = false;
};

// The command line; nullopt with one line in `why` when it is wrong.
std::optional<Options> parse_options(int argc, char** argv, std::string& why);

}  // namespace qvnrigd

// The whole program: 0 after a clean stop (INT, TERM or HUP), 1 when the line or the socket
// cannot be opened, 2 on a usage error.
int qvnrigd_run(int argc, char** argv, std::ostream& out, std::ostream& err);
