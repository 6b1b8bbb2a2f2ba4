#include "rig/protocol.h"

#include "common/command_string.h"
#include "common/modes.h"

namespace radio {
namespace {

constexpr int kS1 = -48;     // dB relative to S9
constexpr int kSUnit = 6;    // dB per S-unit up to S9
constexpr int kOverS9 = 10;  // dB per letter above S9

}  // namespace

std::optional<Tuning> parse_tuning(std::string_view s) {
  auto c = cmdstring::parse(s);
  if (!c) return {};
  return Tuning{c->count, c->mode, c->attenuator == cmdstring::kAttenuatorIn};
}

char level_for_strength(int db) {
  if (db < kS1) return '%';
  if (db < 0) return static_cast<char>('A' + (db - kS1) / kSUnit);
  if (db >= 7 * kOverS9) return 'P';
  return static_cast<char>('I' + db / kOverS9);
}

const char* mode_name(char letter) {
  const modes::Mode* m = modes::find(letter);
  return m ? m->nome : "?";
}

}  // namespace radio
