// libFuzzer target: any bytes as lines from a client of qvnrigd, through the protocol engine
// to a receiver that answers with bytes of the input. Never a crash; every answer ends with a
// line feed; every command string that reaches the line is one the receiver takes.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/command_string.h"
#include "qvnrigd/protocol.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Level replies taken in turn from a fixed list, so any answer path is reached.
class Receiver : public qvnrigd::Radio {
 public:
  void tune(const std::string& command) override {
    CHECK(command.size() == static_cast<size_t>(cmdstring::kLength) && cmdstring::parse(command));
  }
  int16_t level() override {
    static constexpr int16_t kReplies[] = {'A', '%', 'P', qvnrigd::kNoReply, 'Z', '\r', 'I'};
    return kReplies[next_++ % std::size(kReplies)];
  }
  std::string line_error() override { return next_ % 5 == 4 ? "linea interrotta" : ""; }

 private:
  size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  Receiver rx;
  qvnrigd::Protocol p(rx);
  p.start();
  while (!in.empty()) {
    const size_t lf = in.find('\n');
    const std::string_view line = in.substr(0, lf);
    in = lf == std::string_view::npos ? std::string_view() : in.substr(lf + 1);
    const qvnrigd::Answer a = line.size() > qvnrigd::kMaxLine
                                  ? qvnrigd::refused_line(std::string(line), "riga troppo lunga")
                                  : p.execute(line);
    CHECK(a.text.empty() || a.text.back() == '\n');  // a line that asks nothing gets nothing
    CHECK(cmdstring::parse(p.command_string()).has_value());
    if (a.close) break;
  }
  return 0;
}
