// libFuzzer target: any bytes on the simulated receiver's line. Never a crash; every reply is
// a level byte; after any noise, a CR, a command string and a level request get the reply of a
// receiver that heard nothing else.
#include <cstdint>
#include <string>

#include "sim/band_plan.h"
#include "sim/receiver.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool level_byte(char c) { return (c >= 'A' && c <= 'P') || c == '%'; }

std::string replies(sim::Receiver& rx, const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) out += rx.feed(b);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const sim::BandPlan plan = sim::default_band_plan();
  auto now = [] { return uint64_t{0}; };
  sim::Receiver rx(plan, now);
  for (char c : replies(rx, std::string(reinterpret_cast<const char*>(data), size))) CHECK(level_byte(c));

  // A "Y" the noise left unended is a request of its own: the last reply is the one compared.
  const std::string ask = "\rR0145.500.0N\rY\r";
  sim::Receiver fresh(plan, now);
  const std::string after_noise = replies(rx, ask), alone = replies(fresh, ask);
  CHECK(!after_noise.empty() && alone.size() == 1 && after_noise.back() == alone[0]);
  return 0;
}
