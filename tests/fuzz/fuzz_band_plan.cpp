// libFuzzer target: any bytes as a band plan file. The parser must never crash, and what it
// accepts must be inside the ranges the engine relies on, with errors in line order.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/command_string.h"
#include "sim/band_plan.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  sim::PlanResult r = sim::parse_band_plan(text);
  for (const sim::Emitter& e : r.plan.emitters) {
    check(cmdstring::in_range(e.freq));
    check(cmdstring::is_mode(e.mode));
    check(e.width_hz >= 10 && e.width_hz <= 1000000);
    check(e.level >= 0 && e.level <= 15);
    check((e.on_ms == 0) == (e.off_ms == 0));
  }
  int last = 0;
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  for (const sim::PlanError& e : r.errors) {
    check(e.line > last && static_cast<size_t>(e.line) <= lines);
    check(!e.message.empty());
    last = e.line;
    for (char c : e.text()) check(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F);
  }
  return 0;
}
