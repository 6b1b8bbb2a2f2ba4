// The mode table.
#include "qvndb/modes.h"

#include <cctype>
#include <string>

namespace qvndb {
namespace {

// CHIRP's narrow AM and CW are the receiver's AM and CW: it has one filter for each. Its
// "NFM" is the 12.5 kHz channel mode; the receiver's narrow FM is the 2 m and 70 cm voice FM,
// which CHIRP calls "FM" (a radio would halve its deviation on an "NFM" upload).
const char* const kAm[] = {"AM", "NAM", "AM-SYNC", nullptr};
const char* const kCw[] = {"CW", "CWR", "NCW", "NCWR", "CW-L", "CW-U", nullptr};
const char* const kNfm[] = {"FM", "NFM", "NARROW FM", nullptr};
const char* const kWfm[] = {"WFM", "WFM (*", nullptr};  // "WFM (mono)", "WFM (stereo)", ...
const char* const kLsb[] = {"LSB", nullptr};
const char* const kUsb[] = {"USB", nullptr};

const Mode kModes[] = {
    {'A', "AM", "AM", "AM", 10000, kAm},
    {'C', "CW", "CW", "CW-U", 500, kCw},
    {'N', "NFM", "FM", "Narrow FM", 10000, kNfm},
    {'W', "WFM", "WFM", "WFM (stereo)", 160000, kWfm},
    {'L', "LSB", "LSB", "LSB", 2800, kLsb},
    {'U', "USB", "USB", "USB", 2800, kUsb},
};

std::string upper_trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  std::string out(s.substr(a, b - a));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// An alias ending in "*" matches every name it starts.
bool matches(const std::string& name, std::string_view alias) {
  if (!alias.empty() && alias.back() == '*')
    return name.compare(0, alias.size() - 1, alias.substr(0, alias.size() - 1)) == 0;
  return name == alias;
}

}  // namespace

const Mode* modes_begin() { return std::begin(kModes); }
const Mode* modes_end() { return std::end(kModes); }

const Mode* mode_of(char letter) {
  for (const Mode& m : kModes)
    if (m.letter == letter) return &m;
  return nullptr;
}

const Mode* mode_named(std::string_view name) {
  const std::string n = upper_trimmed(name);
  for (const Mode& m : kModes)
    for (const char* const* a = m.aliases; *a; ++a)
      if (matches(n, *a)) return &m;
  return nullptr;
}

}  // namespace qvndb
