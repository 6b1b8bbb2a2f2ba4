// Band plan parser. Every field is checked by hand so that no input byte can throw or
// overflow; numbers are read digit by digit with a bounded length.
#include "sim/band_plan.h"

#include <optional>

#include "common/command_string.h"

namespace sim {
namespace {

constexpr int32_t kMinWidth = 10, kMaxWidth = 1000000;
constexpr uint32_t kMaxSeconds = 86400;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional '.' and at most `max_frac` decimals, scaled by 10^max_frac.
std::optional<int64_t> parse_fixed(std::string_view s, int max_int, int max_frac) {
  size_t dot = s.find('.');
  std::string_view ip = s.substr(0, dot);
  std::string_view fp = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  // The bound on digits is what rules out overflow: the callers here allow at most eight in all,
  // far below the limit of int64_t. An empty whole part, as in ".5", is refused.
  if (ip.empty() || ip.size() > static_cast<size_t>(max_int)) return std::nullopt;
  if (dot != std::string_view::npos && (fp.empty() || fp.size() > static_cast<size_t>(max_frac)))
    return std::nullopt;
  int64_t v = 0;
  for (char c : ip) {
    if (!is_digit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  // Missing decimals count as zeros, so the scale is the same however many were written. With
  // max_frac 4, "145.5" gives 145, then 5, 0, 0, 0: 1455000, or 145.5 MHz in units of 100 Hz. A
  // second dot fails the digit test.
  for (int i = 0; i < max_frac; ++i) {
    int d = 0;
    if (static_cast<size_t>(i) < fp.size()) {
      if (!is_digit(fp[i])) return std::nullopt;
      d = fp[i] - '0';
    }
    v = v * 10 + d;
  }
  return v;
}

// A field quoted in a message: printable ASCII only, cut short.
std::string shown(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size() && i < 20; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  if (s.size() > 20) out += "...";
  return out + "\"";
}

// The fields are views into `line`, so the text behind it must outlive them.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> f;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of a line leave i equal to start, and no empty field is added.
    if (i > start) f.push_back(line.substr(start, i - start));
  }
  return f;
}

// One line without its comment; returns an error text, or "" with `e` filled.
std::string parse_line(const std::vector<std::string_view>& f, Emitter& e) {
  // The two times come together or not at all, so five fields are refused.
  if (f.size() != 4 && f.size() != 6)
    return "numero di campi errato, attesi: FREQ MODO LARGHEZZA LIVELLO [ACCESO SPENTO]";
  auto freq = parse_fixed(f[0], 4, 4);
  if (!freq || !cmdstring::in_range(*freq))
    return "frequenza " + shown(f[0]) + " non valida (MHz da 0.1 a 2032, al piu` 4 decimali)";
  if (f[1].size() != 1 || !cmdstring::is_mode(f[1][0]))
    return "modo " + shown(f[1]) + " non valido (A C N W L U)";
  // With no decimals allowed, a dot is refused in either form: "12500." and "12500.5" both fail.
  auto width = parse_fixed(f[2], 7, 0);
  if (!width || *width < kMinWidth || *width > kMaxWidth)
    return "larghezza " + shown(f[2]) + " non valida (Hz, da 10 a 1000000)";
  if (f[3].size() != 1 || f[3][0] < 'A' || f[3][0] > 'P')
    return "livello " + shown(f[3]) + " non valido (da A a P)";
  // Filled before the times are checked, so `e` may be set even when an error comes back; the
  // caller must go by the text. With four fields the times keep their 0, meaning always on.
  e = Emitter{static_cast<int32_t>(*freq), f[1][0], static_cast<int32_t>(*width), f[3][0] - 'A'};
  if (f.size() == 6) {
    for (int i = 4; i < 6; ++i) {
      // Seconds become milliseconds: "0.5" gives 500. The upper limit, 86400000, fits uint32_t, so
      // the cast below loses nothing.
      auto ms = parse_fixed(f[i], 5, 3);
      if (!ms || *ms < 1 || *ms > int64_t{kMaxSeconds} * 1000)
        return "tempo " + shown(f[i]) + " non valido (secondi, da 0.001 a 86400)";
      (i == 4 ? e.on_ms : e.off_ms) = static_cast<uint32_t>(*ms);
    }
  }
  return {};
}

}  // namespace

std::string PlanError::text() const { return "riga " + std::to_string(line) + ": " + message; }

PlanResult parse_band_plan(std::string_view text) {
  PlanResult r;
  int number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    // The comment goes first and takes a CR after it along; on a line without one, the CR is
    // removed by the next step.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto fields = split_fields(line);
    // Blank and comment lines yield nothing but have already been counted, so error messages keep
    // the file's own line numbers.
    if (fields.empty()) continue;
    Emitter e{};
    std::string err = parse_line(fields, e);
    if (err.empty())
      r.plan.emitters.push_back(e);
    else
      r.errors.push_back({number, std::move(err)});
  }
  return r;
}

const BandPlan& default_band_plan() {
  // Parsed at the first call and shared by the later ones.
  static const BandPlan plan = parse_band_plan(default_band_plan_text()).plan;
  return plan;
}

}  // namespace sim
