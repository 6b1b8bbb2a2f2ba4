// The receiver's modes: one row per mode letter of the command string, in the order the forms
// offer them ("ACNWLU"). Every name a mode goes by (the screens', Hamlib's, the frequency
// lists'), its filter and its channel width on an SDR are read from this table and nowhere
// else. Bandwidths are in Hz; alias lists end with nullptr.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace modes {

struct Mode {
  char letter;       // the command string's mode letter
  const char* nome;  // as the screens say it ("FM stretta")
  // Hamlib's name, its RIG_MODE_ bit and the receiver's filter as qvnrigd states it.
  const char* hamlib;
  uint64_t hamlib_bit;
  int passband_hz;
  int sdr_hz;  // the channel an SDR dongle filters and measures in this mode
  // Frequency lists: the usual short name (log2csv), CHIRP's Mode column, a bookmarks file's
  // Modulation and Bandwidth, and every name read as this mode (case ignored; an alias ending
  // in "*" matches every name it starts).
  const char* short_name;
  const char* chirp;
  const char* bookmark;
  int bookmark_hz;
  const char* const* aliases;
};

// CHIRP's narrow AM and CW are the receiver's AM and CW: it has one filter for each. Its "NFM"
// is the 12.5 kHz channel mode; the receiver's narrow FM is the 2 m and 70 cm voice FM, which
// CHIRP calls "FM" (a radio would halve its deviation on an "NFM" upload).
inline constexpr const char* kAliasesAm[] = {"AM", "NAM", "AM-SYNC", nullptr};
inline constexpr const char* kAliasesCw[] = {"CW", "CWR", "NCW", "NCWR", "CW-L", "CW-U", nullptr};
inline constexpr const char* kAliasesNfm[] = {"FM", "NFM", "NARROW FM", nullptr};
inline constexpr const char* kAliasesWfm[] = {"WFM", "WFM (*", nullptr};  // "WFM (mono)", ...
inline constexpr const char* kAliasesLsb[] = {"LSB", nullptr};
inline constexpr const char* kAliasesUsb[] = {"USB", nullptr};

inline constexpr Mode kModes[] = {
    // letter, nome, Hamlib name, bit, filter; SDR; short, CHIRP, bookmark, width; aliases
    {'A', "AM", "AM", 1u << 0, 6000, 8000, "AM", "AM", "AM", 10000, kAliasesAm},
    {'C', "CW", "CW", 1u << 1, 500, 500, "CW", "CW", "CW-U", 500, kAliasesCw},
    {'N', "FM stretta", "FM", 1u << 5, 12500, 12500, "NFM", "FM", "Narrow FM", 10000, kAliasesNfm},
    {'W', "FM larga", "WFM", 1u << 6, 180000, 180000, "WFM", "WFM", "WFM (stereo)", 160000,
     kAliasesWfm},
    {'L', "LSB", "LSB", 1u << 3, 2400, 2700, "LSB", "LSB", "LSB", 2800, kAliasesLsb},
    {'U', "USB", "USB", 1u << 2, 2400, 2700, "USB", "USB", "USB", 2800, kAliasesUsb},
};

// The row of a letter; nullptr for a byte that is no mode.
constexpr const Mode* find(char letter) {
  for (const Mode& m : kModes)
    if (m.letter == letter) return &m;
  return nullptr;
}

namespace detail {
// NUL-terminated, so the letters also serve as a C string.
constexpr std::array<char, std::size(kModes) + 1> letters() {
  std::array<char, std::size(kModes) + 1> a{};
  for (size_t i = 0; i < std::size(kModes); ++i) a[i] = kModes[i].letter;
  return a;
}
inline constexpr auto kLetterChars = letters();
}  // namespace detail

// The letters in the table's order, "ACNWLU"; data() is NUL-terminated.
inline constexpr std::string_view kLetters{detail::kLetterChars.data(), std::size(kModes)};

}  // namespace modes
