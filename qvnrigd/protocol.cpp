// The protocol engine: tables of commands, modes and levels, and the answers as rigctl
// expects them. Frequencies are whole hertz on the 100 Hz grid of the command string.
#include "qvnrigd/protocol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/command_string.h"
#include "common/modes.h"
#include "common/version.h"

namespace qvnrigd {

namespace {

constexpr int64_t kStepHz = cmdstring::kHzPerCount;
constexpr int64_t kMinHz = cmdstring::kMinCount * kStepHz;  // 100.0 kHz
constexpr int64_t kMaxHz = cmdstring::kMaxCount * kStepHz;  // 2032.0000 MHz
constexpr int kAttDb = 10;
constexpr int kLevelTries = 3;  // level requests before the line counts as silent

using modes::Mode;

// The modes as Hamlib lists them: in the order of their bits.
constexpr auto kModes = [] {
  std::array<const Mode*, std::size(modes::kModes)> a{};
  for (size_t i = 0; i < a.size(); ++i) a[i] = &modes::kModes[i];
  std::sort(a.begin(), a.end(),
            [](const Mode* x, const Mode* y) { return x->hamlib_bit < y->hamlib_bit; });
  return a;
}();

const Mode* mode_by_name(std::string_view name) {
  for (const Mode* m : kModes)
    if (m->hamlib == name) return m;
  return nullptr;
}
const Mode& mode_by_letter(char letter) {
  const Mode* m = modes::find(letter);
  return m ? *m : modes::kModes[0];
}

// Hamlib's level bits for the two levels the receiver has, and its function bit for MUTE,
// which the receiver reads as off.
constexpr uint64_t kLevelAtt = 1ull << 1, kLevelStrength = 1ull << 30, kFuncMute = 1ull << 17;

// Level names Hamlib's clients may ask for: the receiver has none of them but ATT and
// STRENGTH, so these are "not available" rather than "invalid".
constexpr std::string_view kHamlibLevels[] = {
    "PREAMP", "ATT", "VOXDELAY", "AF", "RF", "SQL", "IF", "APF", "NR", "PBT_IN", "PBT_OUT",
    "CWPITCH", "RFPOWER", "MICGAIN", "KEYSPD", "NOTCHF", "COMP", "AGC", "BKINDL", "BAL",
    "METER", "VOXGAIN", "ANTIVOX", "SLOPE_LOW", "SLOPE_HIGH", "BKIN_DLYMS", "RAWSTR", "SQLSTAT",
    "SWR", "ALC", "STRENGTH", "RFPOWER_METER", "COMP_METER", "VD_METER", "ID_METER",
    "NOTCHF_RAW", "MONITOR_GAIN", "NB", "RFPOWER_METER_WATTS", "SPECTRUM_MODE",
    "SPECTRUM_SPAN", "SPECTRUM_EDGE_LOW", "SPECTRUM_EDGE_HIGH", "SPECTRUM_SPEED",
    "SPECTRUM_REF", "SPECTRUM_AVG", "SPECTRUM_ATT", "TEMP_METER", "BAND_SELECT", "USB_AF",
    "AGC_TIME",
};
bool hamlib_level(std::string_view name) {
  for (std::string_view l : kHamlibLevels)
    if (l == name) return true;
  return false;
}

// The level reply as dB relative to S9: "%" below S1, "A" S1 to "I" S9 one S-unit (6 dB)
// each, then 10 dB a letter up to "P" (S9+70).
constexpr int kNoSignalDb = -54;
constexpr int kLetterDb[16] = {-48, -42, -36, -30, -24, -18, -12, -6, 0, 10, 20, 30, 40, 50, 60, 70};

// The names Hamlib gives the receiver's only VFO: the first, the main, the current, the
// receiving one.
bool our_vfo(std::string_view v) {
  for (std::string_view name : {"VFOA", "VFO", "currVFO", "Main", "MainA", "RX"})
    if (v == name) return true;
  return false;
}

// Hamlib's function names (u, U): the receiver has none of them; MUTE reads as off.
constexpr std::string_view kHamlibFuncs[] = {
    "FAGC", "NB", "COMP", "VOX", "TONE", "TSQL", "SBKIN", "FBKIN", "ANF", "NR", "AIP", "APF",
    "MON", "MN", "RF", "ARO", "LOCK", "MUTE", "VSC", "REV", "SQL", "ABM", "BC", "MBC", "RIT",
    "AFC", "SATMODE", "SCOPE", "RESUME", "TBURST", "TUNER", "XIT", "NB2", "CSQL", "AFLT",
    "ANL", "BC2", "DUAL_WATCH", "DIVERSITY", "DSQL", "SCEN", "TRANSCEIVE", "SPECTRUM",
    "SPECTRUM_HOLD", "SEND_MORSE", "SEND_VOICE_MEM", "OVF_STATUS",
};
bool hamlib_func(std::string_view name) {
  for (std::string_view f : kHamlibFuncs)
    if (f == name) return true;
  return false;
}

// A width as Hamlib's clients print it: "12.5000 kHz", "500.0 Hz".
std::string width_text(int hz) {
  char buf[32];
  if (hz >= 1000) std::snprintf(buf, sizeof buf, "%.4f kHz", hz / 1000.0);
  else std::snprintf(buf, sizeof buf, "%.1f Hz", static_cast<double>(hz));
  return buf;
}

// The CRC-32 (zlib's) of a text, which get_rig_info's last line carries.
uint32_t crc32(std::string_view s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A frequency as rigctl sends it ("145500000", "145500000.000000"): digits, a fraction, an
// exponent; nothing else (no sign, no "inf", no hex).
bool parse_number(const std::string& s, double& v) {
  if (s.empty() || s.size() > 40 || s[0] < '0' || s[0] > '9') return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
      return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}

// A whole number, possibly negative, of at most nine digits.
bool parse_int(const std::string& s, int& v) {
  size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  if (s.size() == i || s.size() - i > 9) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  v = std::atoi(s.c_str());
  return true;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

struct Protocol::Result {
  int rprt = kOk;
  std::string why;
  std::vector<std::pair<std::string_view, std::string>> values;  // label ("" none), value
  std::string block;  // lines answered as they are after the values, whatever the separator
  bool close = false;

  static Result error(int rprt, std::string why) {
    Result r;
    r.rprt = rprt;
    r.why = std::move(why);
    return r;
  }
  Result& value(std::string_view label, std::string v) {
    values.emplace_back(label, std::move(v));
    return *this;
  }
};

struct Protocol::Command {
  char letter;            // short form, 0 when there is only the long one
  std::string_view name;  // long form, without the backslash
  size_t args;
  bool get;   // answers values: no "RPRT 0" after them in the plain form
  bool bare;  // extended form without the header line and the RPRT line
  Result (Protocol::*run)(const Args&);
};

const Protocol::Command Protocol::kCommands[] = {
    {'F', "set_freq", 1, false, false, &Protocol::set_freq},
    {'f', "get_freq", 0, true, false, &Protocol::get_freq},
    {'M', "set_mode", 2, false, false, &Protocol::set_mode},
    {'m', "get_mode", 0, true, false, &Protocol::get_mode},
    {'V', "set_vfo", 1, false, false, &Protocol::set_vfo},
    {'v', "get_vfo", 0, true, false, &Protocol::get_vfo},
    {'L', "set_level", 2, false, false, &Protocol::set_level},
    {'l', "get_level", 1, true, false, &Protocol::get_level},
    {'U', "set_func", 2, false, false, &Protocol::set_func},
    {'u', "get_func", 1, true, false, &Protocol::get_func},
    {'T', "set_ptt", 1, false, false, &Protocol::set_ptt},
    {'t', "get_ptt", 0, true, false, &Protocol::get_ptt},
    // Every split form alike: the receiver has one VFO.
    {'S', "set_split_vfo", 2, false, false, &Protocol::split},
    {'s', "get_split_vfo", 0, true, false, &Protocol::split},
    {'I', "set_split_freq", 1, false, false, &Protocol::split},
    {'i', "get_split_freq", 0, true, false, &Protocol::split},
    {'X', "set_split_mode", 2, false, false, &Protocol::split},
    {'x', "get_split_mode", 0, true, false, &Protocol::split},
    {0, "set_split_freq_mode", 3, false, false, &Protocol::split},
    {0, "get_split_freq_mode", 0, true, false, &Protocol::split},
    {0, "get_vfo_info", 1, true, false, &Protocol::get_vfo_info},
    {0, "get_rig_info", 0, true, false, &Protocol::get_rig_info},
    {0, "get_vfo_list", 0, true, false, &Protocol::get_vfo_list},
    {0, "get_modes", 0, true, false, &Protocol::get_modes},
    {0, "get_dcd", 0, true, false, &Protocol::get_dcd},
    {'_', "get_info", 0, true, false, &Protocol::get_info},
    {0, "get_powerstat", 0, true, false, &Protocol::get_powerstat},
    {0, "get_lock_mode", 0, true, false, &Protocol::get_lock_mode},
    {0, "chk_vfo", 0, true, true, &Protocol::chk_vfo},
    {0, "dump_state", 0, true, false, &Protocol::dump_state},
    {'1', "dump_caps", 0, true, false, &Protocol::dump_caps},
    {'q', "quit", 0, false, false, &Protocol::quit},
    {'Q', "quit", 0, false, false, &Protocol::quit},
};

Answer refused_line(std::string line, std::string why) {
  Answer a;
  a.text = "RPRT " + std::to_string(kEinval) + "\n";
  a.refused.push_back({std::move(line), kEinval, std::move(why)});
  return a;
}

bool strength_db(int reply, int& db) {
  if (reply == '%') {
    db = kNoSignalDb;
    return true;
  }
  if (reply < 'A' || reply > 'P') return false;
  db = kLetterDb[reply - 'A'];
  return true;
}

std::string Protocol::command_string() const {
  return cmdstring::format(att_ ? cmdstring::kAttenuatorIn : cmdstring::kAttenuatorOut,
                           static_cast<int32_t>(freq_hz_ / kStepHz), mode_);
}

void Protocol::start() { radio_.tune(command_string()); }

Answer Protocol::execute(std::string_view line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 && !blank(c))
      return refused_line(std::string(line), "carattere di controllo nella riga");
  Answer answer;
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < line.size() && blank(line[i])) ++i;
  };
  auto word = [&] {
    const size_t from = i;
    while (i < line.size() && !blank(line[i])) ++i;
    return std::string(line.substr(from, i - from));
  };
  for (;;) {
    skip_blanks();
    if (i >= line.size()) break;
    const size_t start = i;
    char sep = 0;  // 0: the plain answer
    while (i < line.size() && std::string_view("+;|,").find(line[i]) != std::string_view::npos) {
      sep = line[i] == '+' ? '\n' : line[i];
      ++i;
      skip_blanks();
    }
    if (i >= line.size()) break;  // a prefix with no command asks nothing
    const Command* cmd = nullptr;
    if (line[i] == '\\') {
      ++i;
      const std::string name = word();
      for (const Command& c : kCommands)
        if (c.name == name) cmd = &c;
    } else {
      for (const Command& c : kCommands)
        if (c.letter == line[i]) cmd = &c;
      ++i;
    }
    Args args;
    Result r;
    if (!cmd) {
      // Its words cannot be told from the commands that follow: the rest of the line goes too.
      i = line.size();
      r = Result::error(kEnimpl, "comando sconosciuto");
    } else {
      while (args.size() < cmd->args) {
        skip_blanks();
        if (i >= line.size()) break;
        args.push_back(word());
      }
      r = args.size() < cmd->args ? Result::error(kEinval, "argomenti mancanti") : (this->*cmd->run)(args);
    }

    std::string& out = answer.text;
    if (sep && cmd && !cmd->bare) {
      out += cmd->name;
      out += ':';
      for (const std::string& a : args) out += ' ' + a;
      out += sep;
    }
    if (r.rprt == kOk) {
      for (const auto& [label, v] : r.values) {
        if (sep && !label.empty()) {
          out += label;
          out += ": ";
        }
        out += v;
        out += sep ? sep : '\n';
      }
      out += r.block;
    }
    if (sep && cmd && cmd->bare && r.rprt == kOk) {
      if (out.back() != '\n') out.back() = '\n';
    } else if (sep || !cmd || !cmd->get || r.rprt != kOk) {
      out += "RPRT " + std::to_string(r.rprt) + "\n";
    }
    if (r.rprt != kOk) {
      std::string_view said = line.substr(start, i - start);
      while (!said.empty() && blank(said.back())) said.remove_suffix(1);
      answer.refused.push_back({std::string(said), r.rprt, std::move(r.why)});
    }
    if (r.close) {
      answer.close = true;
      break;
    }
  }
  return answer;
}

Protocol::Result Protocol::send(int64_t freq_hz, char mode, bool att) {
  const int64_t old_freq = freq_hz_;
  const char old_mode = mode_;
  const bool old_att = att_;
  freq_hz_ = freq_hz;
  mode_ = mode;
  att_ = att;
  radio_.tune(command_string());
  std::string broken = radio_.line_error();
  if (broken.empty()) return {};
  freq_hz_ = old_freq;
  mode_ = old_mode;
  att_ = old_att;
  return Result::error(kEio, "linea interrotta: " + broken);
}

Protocol::Result Protocol::set_freq(const Args& a) {
  double v = 0;
  if (!parse_number(a[0], v)) return Result::error(kEinval, "frequenza non valida");
  // Off the grid (a Doppler-corrected pass, an offset to the hertz): the nearest step, as a
  // rig with a coarse step tunes it.
  if (v > static_cast<double>(kMaxHz + kStepHz)) return Result::error(kEinval, "frequenza fuori gamma (100 kHz - 2032 MHz)");
  const int64_t hz = std::llround(v / static_cast<double>(kStepHz)) * kStepHz;
  if (hz < kMinHz || hz > kMaxHz)
    return Result::error(kEinval, "frequenza fuori gamma (100 kHz - 2032 MHz)");
  return send(hz, mode_, att_);
}

Protocol::Result Protocol::get_freq(const Args&) {
  return Result{}.value("Frequency", std::to_string(freq_hz_));
}

Protocol::Result Protocol::set_mode(const Args& a) {
  const Mode* m = mode_by_name(a[0]);
  if (!m) return Result::error(kEinval, "modo sconosciuto (AM CW USB LSB FM WFM)");
  int passband = 0;
  // Any width is taken (0 normal, -1 unchanged): the receiver has one filter per mode.
  if (!parse_int(a[1], passband) || passband < -1)
    return Result::error(kEinval, "larghezza di banda non valida");
  return send(freq_hz_, m->letter, att_);
}

Protocol::Result Protocol::get_mode(const Args&) {
  const Mode& m = mode_by_letter(mode_);
  return Result{}.value("Mode", std::string(m.hamlib)).value("Passband", std::to_string(m.passband_hz));
}

Protocol::Result Protocol::set_vfo(const Args& a) {
  if (!our_vfo(a[0])) return Result::error(kEinval, "VFO sconosciuto: c'e` solo VFOA");
  return {};
}

Protocol::Result Protocol::get_vfo(const Args&) { return Result{}.value("VFO", "VFOA"); }

Protocol::Result Protocol::set_level(const Args& a) {
  if (a[0] != "ATT") {
    if (hamlib_level(a[0])) return Result::error(kEnavail, "livello non impostabile");
    return Result::error(kEinval, "livello sconosciuto");
  }
  double v = 0;
  if (!parse_number(a[1], v) || (v != 0 && v != kAttDb))
    return Result::error(kEinval, "attenuatore: 0 o 10 dB");
  return send(freq_hz_, mode_, v != 0);
}

Protocol::Result Protocol::get_level(const Args& a) {
  if (a[0] == "ATT") return Result{}.value("", std::to_string(att_ ? kAttDb : 0));
  if (a[0] == "STRENGTH") return read_strength();
  if (hamlib_level(a[0])) return Result::error(kEnavail, "livello non disponibile");
  return Result::error(kEinval, "livello sconosciuto");
}

Protocol::Result Protocol::read_level(int& reply) {
  for (int i = 0; i < kLevelTries; ++i) {
    int db = 0;
    reply = radio_.level();
    if (strength_db(reply, db)) return {};
    std::string broken = radio_.line_error();
    if (!broken.empty()) return Result::error(kEio, "linea interrotta: " + broken);
  }
  return Result::error(kEtimeout, "il ricevitore non risponde");
}

Protocol::Result Protocol::read_strength() {
  int reply = 0, db = 0;
  Result r = read_level(reply);
  if (r.rprt != kOk || !strength_db(reply, db)) return r;
  return Result{}.value("", std::to_string(db));
}

Protocol::Result Protocol::set_ptt(const Args& a) {
  int v = 0;
  if (!parse_int(a[0], v) || v < 0 || v > 3) return Result::error(kEinval, "PTT non valido");
  if (v != 0) return Result::error(kEnavail, "il QUORVAN e` un ricevitore: non trasmette");
  return {};
}

Protocol::Result Protocol::get_ptt(const Args&) { return Result{}.value("PTT", "0"); }

Protocol::Result Protocol::split(const Args&) {
  return Result::error(kEnavail, "il QUORVAN ha un solo VFO: niente split");
}

Protocol::Result Protocol::set_func(const Args& a) {
  int v = 0;
  if (!hamlib_func(a[0])) return Result::error(kEinval, "funzione sconosciuta");
  if (!parse_int(a[1], v) || v < 0 || v > 1) return Result::error(kEinval, "funzione: 0 o 1");
  if (a[0] == "MUTE" && v == 0) return {};
  return Result::error(kEnavail, "il QUORVAN non ha la funzione " + a[0]);
}

// The value ends its line whatever the separator, as rigctld writes it.
Protocol::Result Protocol::get_func(const Args& a) {
  if (!hamlib_func(a[0])) return Result::error(kEinval, "funzione sconosciuta");
  if (a[0] != "MUTE") return Result::error(kEnavail, "il QUORVAN non ha la funzione " + a[0]);
  Result r;
  r.block = "0\n";
  return r;
}

Protocol::Result Protocol::get_vfo_info(const Args& a) {
  if (!our_vfo(a[0])) return Result::error(kEinval, "VFO sconosciuto: c'e` solo VFOA");
  const Mode& m = mode_by_letter(mode_);
  return Result{}
      .value("Freq", std::to_string(freq_hz_))
      .value("Mode", m.hamlib)
      .value("Width", std::to_string(m.passband_hz))
      .value("Split", "0")
      .value("SatMode", "0");
}

// rigctld's layout: the two VFOs (the receiver's one as Main, no Sub), split and satellite
// mode, the rig and the program, then the CRC-32 of the lines before it; a blank line ends it.
Protocol::Result Protocol::get_rig_info(const Args&) {
  const Mode& m = mode_by_letter(mode_);
  std::string s = "VFO=Main Freq=" + std::to_string(freq_hz_) + " Mode=" + m.hamlib +
                  " Width=" + std::to_string(m.passband_hz) + " RX=1 TX=0\n";
  s += "VFO=Sub Freq=0 Mode=None Width=0 RX=0 TX=0\n";
  s += "Split=0 SatMode=0\n";
  s += "Rig=QUORVAN\nApp=qvnrigd\nVersion=";
  s += qvn::kVersione;
  s += "\n";
  char crc[32];
  std::snprintf(crc, sizeof crc, "CRC=0x%08x\n", static_cast<unsigned>(crc32(s)));
  Result r;
  r.block = s + crc + "\n";
  return r;
}

Protocol::Result Protocol::get_vfo_list(const Args&) { return Result{}.value("VFOs", "VFOA"); }

// The modes, then each one's filter as Hamlib's normal, narrow and wide passbands: the
// receiver has one filter a mode, so there is no narrow or wide one.
Protocol::Result Protocol::get_modes(const Args&) {
  std::string names;
  for (const Mode* m : kModes) names += (names.empty() ? "" : " ") + std::string(m->hamlib);
  Result r = Result{}.value("Modes", names);
  r.block = "Bandwidths:\n";
  for (const Mode* m : kModes)
    r.block += std::string("\t") + m->hamlib + "\tNormal: " + width_text(m->passband_hz) +
               ",\tNarrow: " + width_text(0) + ",\tWide: " + width_text(0) + "\n";
  return r;
}

// The squelch, as a receiver without one gives it: open while a signal is heard.
Protocol::Result Protocol::get_dcd(const Args&) {
  int reply = 0;
  Result r = read_level(reply);
  if (r.rprt != kOk) return r;
  return Result{}.value("DCD", reply == '%' ? "0" : "1");
}

Protocol::Result Protocol::get_info(const Args&) {
  return Result{}.value("Info", std::string("QUORVAN, ricevitore 100 kHz - 2032 MHz (qvnrigd ") + qvn::kVersione + ")");
}

Protocol::Result Protocol::get_powerstat(const Args&) {
  return Result{}.value("Power Status", "1");
}

Protocol::Result Protocol::get_lock_mode(const Args&) { return Result{}.value("Locked", "0"); }

Protocol::Result Protocol::chk_vfo(const Args&) { return Result{}.value("ChkVFO", "0"); }

Protocol::Result Protocol::quit(const Args&) {
  Result r;
  r.close = true;
  return r;
}

// The layout netrigctl reads: protocol version, model, ITU region; receive ranges and
// transmit ranges (each ended by a line of seven zeros); tuning steps and filters (each
// ended by "0 0"); RIT, XIT, IF shift, announces; preamplifier and attenuator lists;
// function, level and parameter masks (get, set); then "key=value" lines up to "done".
Protocol::Result Protocol::dump_state(const Args&) {
  uint64_t mask = 0;
  for (const Mode* m : kModes) mask |= m->hamlib_bit;
  char line[160];
  Result r;
  std::string& s = r.block;
  s += "1\n";  // protocol version
  s += "2\n";  // model: Hamlib's network rig
  s += "1\n";  // ITU region 1
  std::snprintf(line, sizeof line, "%lld.000000 %lld.000000 0x%llx -1 -1 0x1 0x1\n",
                static_cast<long long>(kMinHz), static_cast<long long>(kMaxHz),
                static_cast<unsigned long long>(mask));
  s += line;
  s += "0 0 0 0 0 0 0\n";
  s += "0 0 0 0 0 0 0\n";  // no transmit range
  std::snprintf(line, sizeof line, "0x%llx %lld\n", static_cast<unsigned long long>(mask),
                static_cast<long long>(kStepHz));
  s += line;
  s += "0 0\n";
  for (const Mode* m : kModes) {
    std::snprintf(line, sizeof line, "0x%llx %d\n", static_cast<unsigned long long>(m->hamlib_bit),
                  m->passband_hz);
    s += line;
  }
  s += "0 0\n";
  s += "0\n0\n0\n0\n";  // RIT, XIT, IF shift, announces
  s += "\n";            // no preamplifier
  s += std::to_string(kAttDb) + " \n";
  std::snprintf(line, sizeof line, "0x%llx\n0x0\n0x%llx\n0x%llx\n0x0\n0x0\n",
                static_cast<unsigned long long>(kFuncMute),
                static_cast<unsigned long long>(kLevelAtt | kLevelStrength),
                static_cast<unsigned long long>(kLevelAtt));
  s += line;
  s += "vfo_ops=0x0\nptt_type=0x0\ntargetable_vfo=0x0\n";
  s += "has_set_vfo=0\nhas_get_vfo=1\nhas_set_freq=1\nhas_get_freq=1\n";
  s += "has_set_conf=0\nhas_get_conf=0\nhas_power2mW=0\nhas_mW2power=0\n";
  s += "done\n";
  return r;
}

Protocol::Result Protocol::dump_caps(const Args&) {
  Result r;
  std::string& s = r.block;
  s += "Model name:\tQUORVAN\n";
  s += "Rig type:\tReceiver\n";
  s += "PTT type:\tNone\n";
  s += "Frequency range:\t";
  s += std::to_string(kMinHz);
  s += " Hz - ";
  s += std::to_string(kMaxHz);
  s += " Hz, step ";
  s += std::to_string(kStepHz);
  s += " Hz\n";
  s += "Mode list:";
  for (const Mode* m : kModes) {
    s += ' ';
    s += m->hamlib;
  }
  s += "\nFilters:";
  for (const Mode* m : kModes) {
    s += ' ';
    s += m->hamlib;
    s += '=';
    s += std::to_string(m->passband_hz);
  }
  s += "\nVFO list: VFOA\n";
  s += "Get level: ATT STRENGTH\n";
  s += "Set level: ATT\n";
  s += "Attenuator: " + std::to_string(kAttDb) + "dB\n";
  s += "Get frequency:\tthe last one set (the receiver cannot report it)\n";
  return r;
}

}  // namespace qvnrigd
