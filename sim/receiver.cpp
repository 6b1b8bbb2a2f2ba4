// Protocol engine of the simulated receiver. The level of an emitter falls linearly from its
// own level at the centre by kEdgeSteps at half its width and is gone beyond; the strongest
// emitter at the tuned frequency wins.
#include "sim/receiver.h"

#include <cstdlib>

#include "common/command_string.h"

namespace sim {
namespace {

constexpr int kEdgeSteps = 8;
using cmdstring::kModes;
// Steps lost when the emitter's mode (row) is received in another mode (column).
constexpr int kModePenalty[6][6] = {
    //  A  C  N  W  L  U
    {0, 6, 6, 6, 4, 4},  // A
    {6, 0, 6, 6, 3, 3},  // C
    {6, 6, 0, 3, 6, 6},  // N
    {6, 6, 3, 0, 6, 6},  // W
    {4, 3, 6, 6, 0, 6},  // L
    {4, 3, 6, 6, 6, 0},  // U
};
constexpr size_t kMaxMessage = 32;

bool active(const Emitter& e, uint64_t t_ms) {
  uint64_t period = uint64_t{e.on_ms} + e.off_ms;
  return period == 0 || t_ms % period < e.on_ms;
}

}  // namespace

bool parse_command(std::string_view s, int32_t& freq, char& mode, bool& attenuator) {
  const auto c = cmdstring::parse(s);
  if (!c) return false;
  freq = c->count;
  mode = c->mode;
  attenuator = c->attenuator == cmdstring::kAttenuatorIn;
  return true;
}

char level_at(const BandPlan& plan, int32_t freq, char mode, bool attenuator, uint64_t t_ms) {
  size_t m = kModes.find(mode);
  int best = -1;
  for (const Emitter& e : plan.emitters) {
    if (!active(e, t_ms)) continue;
    int64_t d = std::llabs(int64_t{freq} - e.freq) * 100;  // Hz
    int64_t half = e.width_hz / 2 > 0 ? e.width_hz / 2 : 1;
    if (d > half) continue;
    int lvl = e.level - static_cast<int>(d * kEdgeSteps / half);
    size_t em = kModes.find(e.mode);
    if (m != std::string_view::npos && em != std::string_view::npos) lvl -= kModePenalty[em][m];
    if (attenuator) lvl -= kAttenuatorSteps;
    if (lvl > best) best = lvl;
  }
  return best < 0 ? '%' : static_cast<char>('A' + best);
}

Receiver::Receiver(BandPlan plan, TimeSource now, ReceiverOptions opt)
    : plan_(std::move(plan)), now_(std::move(now)), opt_(opt) {}

char Receiver::level_now() const {
  if (opt_.fixed_level) return opt_.fixed_level;
  return level_at(plan_, freq_, mode_, att_, now_ ? now_() : 0);
}

std::string Receiver::feed(uint8_t b) {
  if (b == '\n') return {};
  if (b != '\r') {
    if (msg_.size() < kMaxMessage)
      msg_ += static_cast<char>(b);
    else
      overlong_ = true;
    return {};
  }
  bool overlong = overlong_;
  std::string msg;
  msg.swap(msg_);
  overlong_ = false;
  if (overlong) return {};
  if (msg.size() == 1 && msg[0] == 'Y') return answer();
  int32_t f;
  char m;
  bool a;
  if (parse_command(msg, f, m, a)) {
    freq_ = f;
    mode_ = m;
    att_ = a;
  }
  return {};
}

std::string Receiver::answer() {
  const Faults& f = opt_.faults;
  if (f.silent) return {};
  char reply = level_now();
  if (f.stale) {
    char due = previous_;
    previous_ = reply;
    if (!due) return {};
    reply = due;
  }
  bool spoiled = ++requests_ % 2 == 0;
  std::string out;
  if (f.noise) out = spoiled ? std::string(1, requests_ % 4 == 0 ? '\n' : '\r') : "\r\n";
  if (f.garbage && spoiled) {
    char g;
    do {
      rng_ ^= rng_ << 13;
      rng_ ^= rng_ >> 17;
      rng_ ^= rng_ << 5;
      g = static_cast<char>(rng_ & 0xFF);
    } while ((g >= 'A' && g <= 'P') || g == '%');
    out += g;
  }
  if (!spoiled || (!f.noise && !f.garbage)) out += reply;
  return out;
}

}  // namespace sim
