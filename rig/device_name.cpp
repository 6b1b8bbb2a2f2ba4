/*
 * Turns a device name from the settings into a Hamlib model, a path and a speed. The prefix picks
 * one of two grammars. The rigctld form ends in the fixed network model, and the hamlib form is
 * cut into model, path and speed. Numbers from both go through one strict reader whose 0 means
 * failure.
 */
#include "rig/device_name.h"

#include <charconv>
#include <string_view>

namespace radio {
namespace {

// A whole positive decimal number no larger than `max`, else 0.
int number(std::string_view s, int max) {
  int v = 0;
  // Nine digits at most fit an int, so the later range check never sees an overflowed value.
  if (s.empty() || s.size() > 9) return 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v <= 0 || v > max) return 0;
  return v;
}

constexpr int kMaxModel = 99999999;
constexpr int kMaxBaud = 4000000;

}  // namespace

bool parse_device_name(const std::string& name, RigAddress& out, std::string& why) {
  out = RigAddress{};
  std::string_view s = name;
  if (s.starts_with(kRigctldPrefix)) {
    s.remove_prefix(std::string_view(kRigctldPrefix).size());
    // The last colon splits off the port, so an IPv6 host such as [::1]:4532 keeps its own colons.
    size_t colon = s.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
      why = "manca l'indirizzo di rigctld (rigctld:HOST:PORTA)";
      return false;
    }
    if (!number(s.substr(colon + 1), 65535)) {
      why = "porta di rigctld non valida (1..65535)";
      return false;
    }
    out.model = kNetworkModel;
    out.path = std::string(s);
    return true;
  }
  if (!s.starts_with(kHamlibPrefix)) {
    why = "nome di radio sconosciuto (hamlib:MODELLO o rigctld:HOST:PORTA)";
    return false;
  }
  s.remove_prefix(std::string_view(kHamlibPrefix).size());
  // The first colon ends the model, so the path may hold more: hamlib:2:localhost:4532 gives model
  // 2 and path localhost:4532.
  size_t colon = s.find(':');
  out.model = number(s.substr(0, colon), kMaxModel);
  if (!out.model) {
    why = "numero di modello non valido (l'elenco con rigctl -l)";
    return false;
  }
  if (colon == std::string_view::npos) return true;
  std::string_view path = s.substr(colon + 1);
  size_t at = path.rfind('@');
  if (at != std::string_view::npos) {
    out.baud = number(path.substr(at + 1), kMaxBaud);
    if (!out.baud) {
      why = "velocita` non valida dopo @ (per esempio @19200)";
      return false;
    }
    path = path.substr(0, at);
  }
  if (path.empty()) {
    why = "manca il dispositivo dopo il modello (hamlib:MODELLO:DISPOSITIVO)";
    return false;
  }
  out.path = std::string(path);
  return true;
}

}  // namespace radio
