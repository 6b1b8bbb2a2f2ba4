// Reader helpers of the frequency database format; see db_format.h for the layout.
#include "common/db_format.h"

#include <cctype>

namespace dbformat {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kModi = "ACNWLU";

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// What each position of a command string must hold, with the reason when it does not.
struct Campo {
  int da, a;  // 1-based positions, inclusive
  enum Tipo { attenuatore, cifre, punto, modo } tipo;
  const char* motivo;
};
constexpr Campo kCampi[] = {
    {1, 1, Campo::attenuatore, "lettera dell'attenuatore non valida (R o T)"},
    {2, 5, Campo::cifre, "cifre dei MHz non valide"},
    {6, 6, Campo::punto, "manca il punto dopo i MHz"},
    {7, 9, Campo::cifre, "cifre dei KHz non valide"},
    {10, 10, Campo::punto, "manca il punto dopo i KHz"},
    {11, 11, Campo::cifre, "cifra delle centinaia di Hz non valida"},
    {12, 12, Campo::modo, "lettera del modo non valida (A C N W L U)"},
};

bool campo_ok(const Campo& c, std::string_view s) {
  for (int p = c.da; p <= c.a; ++p) {
    char ch = s[p - 1];
    switch (c.tipo) {
      case Campo::attenuatore:
        if (ch != 'R' && ch != 'T') return false;
        break;
      case Campo::cifre:
        if (!digit(ch)) return false;
        break;
      case Campo::punto:
        if (ch != '.') return false;
        break;
      case Campo::modo:
        if (kModi.find(ch) == std::string_view::npos) return false;
        break;
    }
  }
  return true;
}

}  // namespace

LineReader::LineReader(std::string_view text) : text_(text.substr(0, text.find(kCtrlZ))) {}

bool LineReader::next(std::string& line) {
  if (pos_ >= text_.size()) return false;
  size_t fine = text_.find_first_of("\r\n", pos_);
  if (fine == std::string::npos) fine = text_.size();
  std::string_view intera = std::string_view(text_).substr(pos_, fine - pos_);
  truncated_ = intera.size() > static_cast<size_t>(kMaxLine);
  line.assign(intera.substr(0, kMaxLine));
  pos_ = fine;
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n' && (pos_ == fine || text_[pos_ - 1] == '\r')) ++pos_;
  ++number_;
  return true;
}

bool header_exact(std::string_view first_line) { return first_line == "0"; }

bool header_scan(std::string_view first_line) {
  return !first_line.empty() && first_line[0] == '0';
}

const char* command_error(std::string_view cmd) {
  if (cmd.size() < static_cast<size_t>(kCommandLen)) return "riga piu` corta di 12 caratteri";
  for (const Campo& c : kCampi) {
    if (!campo_ok(c, cmd)) return c.motivo;
  }
  int32_t n = command_count(cmd);
  if (n < kMinCount) return "frequenza sotto 100 KHz";
  if (n > kMaxCount) return "frequenza sopra 2032 MHz";
  return nullptr;
}

int32_t command_count(std::string_view cmd) {
  static constexpr int kPosizioni[] = {2, 3, 4, 5, 7, 8, 9, 11};
  int32_t n = 0;
  for (int p : kPosizioni) {
    if (static_cast<size_t>(p) > cmd.size() || !digit(cmd[p - 1])) break;
    n = n * 10 + (cmd[p - 1] - '0');
  }
  return n;
}

std::string compose_record(std::string_view mhz, std::string_view khz, std::string_view hz,
                           std::string_view modo, std::string_view atten,
                           std::string_view comm) {
  std::string r(atten == "S" ? "R" : "T");
  r.append(mhz).append(".").append(khz).append(".").append(hz).append(modo).append("  ");
  std::string c(comm.substr(0, kCommentLen));
  c.resize(kCommentLen, ' ');
  return r + c;
}

}  // namespace dbformat
