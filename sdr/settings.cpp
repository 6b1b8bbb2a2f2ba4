/*
 * Splits a device name into the receiver's own settings and the arguments left for the device.
 * parse_settings() checks the prefix, cuts the rest at commas and looks up each trimmed key in
 * kKeys, whose entry checks the value and stores it. Items are taken left to right, so a repeated
 * setting keeps its last value and the first bad one ends the parse.
 */
#include "sdr/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace sdr {
namespace {

constexpr double kMaxGainDb = 100, kMaxPpm = 1000, kMaxCalibrationDb = 100;

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The whole text must be a finite number within ±limit; "12x" fails because strtod stops at the x.
// Empty text is refused first, since strtod would give 0 with nothing left over. `out` changes
// only on success.
bool number(const std::string& v, double limit, double& out) {
  if (v.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(v.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(d) || std::abs(d) > limit) return false;
  out = d;
  return true;
}

// One setting of the suite's: true when the key is one, `why` set when its value is bad.
using Take = std::function<bool(const std::string& value, Settings& s)>;
struct Key {
  const char* name;
  const char* expected;  // said when the value is bad
  Take take;
};

const Key kKeys[] = {
    {"gain", "dB o auto",
     [](const std::string& v, Settings& s) {
       if (v == "auto") {
         s.auto_gain = true;
         return true;
       }
       // A number after an earlier gain=auto switches back to manual gain.
       s.auto_gain = false;
       return number(v, kMaxGainDb, s.gain_db);
     }},
    {"ppm", "parti per milione", [](const std::string& v, Settings& s) { return number(v, kMaxPpm, s.ppm); }},
    {"cal", "dB",
     [](const std::string& v, Settings& s) { return number(v, kMaxCalibrationDb, s.calibration_db); }},
    {"squelch", "una lettera da A a P",
     [](const std::string& v, Settings& s) {
       if (v.size() != 1 || v[0] < 'A' || v[0] > 'P') return false;
       s.squelch = v[0];
       return true;
     }},
    {"audio", "on o off",
     [](const std::string& v, Settings& s) {
       if (v != "on" && v != "off") return false;
       s.audio = v == "on";
       return true;
     }},
};

}  // namespace

bool parse_settings(const std::string& name, Settings& out, std::string& why) {
  const std::string prefix = kPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) {
    why = "il nome non comincia con " + prefix;
    return false;
  }
  Settings s;
  std::string rest = name.substr(prefix.size());
  size_t at = 0;
  // After the last item `at` is size + 1, which ends the loop: "ppm=5" has size 5, so `at` becomes
  // 6.
  while (at <= rest.size()) {
    size_t comma = rest.find(',', at);
    if (comma == std::string::npos) comma = rest.size();
    const std::string item = trim(rest.substr(at, comma - at));
    at = comma + 1;
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    const std::string key = trim(item.substr(0, eq));
    // A key without "=" gets an empty value, which every entry in kKeys refuses.
    const std::string value = eq == std::string::npos ? std::string() : trim(item.substr(eq + 1));
    const Key* mine = nullptr;
    for (const Key& k : kKeys)
      if (key == k.name) mine = &k;
    // Unknown items pass through in order, misspelled settings included.
    if (!mine) {
      if (!s.device_args.empty()) s.device_args += ',';
      s.device_args += item;
      continue;
    }
    if (!mine->take(value, s)) {
      why = key + "=" + value + " non valido (" + mine->expected + ")";
      return false;
    }
  }
  // On failure `out` keeps its old contents.
  out = s;
  return true;
}

}  // namespace sdr
