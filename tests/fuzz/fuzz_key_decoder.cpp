// libFuzzer target: any byte stream as keys typed on a terminal, through the key decoder.
// Never a crash; a complete escape sequence the table does not know gives no key; after any
// noise and the escape delay, a known key's sequence gives exactly that key.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/terminal.h"
#include "tests/fuzz/fuzz_check.h"

namespace t = platform::terminal;

namespace {

// Sequences of keys a PC keyboard has, as the terminals send them.
const char* const kKnown[] = {
    "\033[A", "\033OB", "\033[1;5C", "\033[5~", "\033[3~", "\033OP", "\033[15~", "\033[Z",
    "\033Ok", "\033OM", "\033[H", "\033[4~",
};

std::vector<uint16_t> feed(t::KeyDecoder& d, const std::string& bytes) {
  std::vector<uint16_t> out;
  for (unsigned char b : bytes) d.feed(b, out);
  d.expire(out);
  return out;
}

// A complete control sequence from the input: ESC [ parameters, intermediates, a final byte.
std::string csi_from(const uint8_t* data, size_t size) {
  std::string s = "\033[";
  for (size_t i = 0; i + 1 < size && i < 8; ++i) s += static_cast<char>(0x30 + data[i] % 0x10);
  s += static_cast<char>(0x40 + (size ? data[size - 1] : 0) % 0x3F);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once: every input ends with the escape delay passed, nothing held.
  static t::KeyDecoder* const decoders[2] = {new t::KeyDecoder(false), new t::KeyDecoder(true)};
  static const bool filled = (decoders[0]->add_fixed(), decoders[1]->add_fixed(), true);
  (void)filled;
  t::KeyDecoder& d = *decoders[size % 2];
  feed(d, std::string(reinterpret_cast<const char*>(data), size));
  CHECK(!d.holding());

  const std::string unknown = csi_from(data, size);
  if (d.lookup(unknown) == 0) CHECK(feed(d, unknown).empty());

  const std::string known = kKnown[size % std::size(kKnown)];
  const uint16_t code = d.lookup(known);
  CHECK(code != 0);
  CHECK(feed(d, known) == std::vector<uint16_t>{code});
  return 0;
}
