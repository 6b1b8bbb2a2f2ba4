// Reader helpers of the frequency database format; see db_format.h for the layout.
#include "common/db_format.h"

#include <iterator>
#include <utility>

namespace dbformat {

namespace {

constexpr char kCtrlZ = 0x1A;

// The reason for each fault of cmdstring::check, in its order.
constexpr const char* kMotivi[] = {
    nullptr,
    "riga piu` corta di 12 caratteri",
    "lettera dell'attenuatore non valida (R o T)",
    "cifre dei MHz non valide",
    "manca il punto dopo i MHz",
    "cifre dei KHz non valide",
    "manca il punto dopo i KHz",
    "cifra delle centinaia di Hz non valida",
    "lettera del modo non valida (A C N W L U)",
    "frequenza sotto 100 KHz",
    "frequenza sopra 2032 MHz",
};
static_assert(std::size(kMotivi) == static_cast<size_t>(cmdstring::Fault::above_range) + 1);

}  // namespace

LineReader::LineReader(std::string_view text)
    : text_(text.substr(0, text.find(kCtrlZ))), ended_(true) {}

LineReader::LineReader(Source more) : more_(std::move(more)) {}

bool LineReader::pull() {
  if (ended_) return false;
  text_.erase(0, pos_);
  scanned_ -= pos_;
  pos_ = 0;
  // Of a line longer than a reader keeps, the 80th character says it was cut; the rest goes.
  if (scanned_ == text_.size() && text_.size() > static_cast<size_t>(kMaxLine) + 1) {
    text_.resize(kMaxLine + 1);
    scanned_ = text_.size();
  }
  const size_t old = text_.size();
  if (!more_(text_)) {
    ended_ = true;
    return false;
  }
  if (size_t z = text_.find(kCtrlZ, old); z != std::string::npos) {
    text_.resize(z);
    ended_ = true;
  }
  return true;
}

bool LineReader::next(std::string& line) {
  // The line's end and the character after it (a CR's LF) at hand, or the end of the text.
  size_t fine;
  for (;;) {
    fine = text_.find_first_of("\r\n", scanned_);
    scanned_ = fine == std::string::npos ? text_.size() : fine;
    if (fine != std::string::npos && fine + 1 < text_.size()) break;
    if (!pull()) {
      fine = text_.find_first_of("\r\n", scanned_);  // pull() may have moved the text
      break;
    }
  }
  if (fine == std::string::npos) fine = text_.size();
  if (pos_ >= text_.size()) return false;
  std::string_view intera = std::string_view(text_).substr(pos_, fine - pos_);
  truncated_ = intera.size() > static_cast<size_t>(kMaxLine);
  line.assign(intera.substr(0, kMaxLine));
  pos_ = fine;
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n' && (pos_ == fine || text_[pos_ - 1] == '\r')) ++pos_;
  scanned_ = pos_;
  ++number_;
  return true;
}

bool header_exact(std::string_view first_line) { return first_line == "0"; }

bool header_scan(std::string_view first_line) {
  return !first_line.empty() && first_line[0] == '0';
}

const char* command_error(std::string_view cmd) {
  return kMotivi[static_cast<size_t>(cmdstring::check(cmd))];
}

std::string compose_record(std::string_view mhz, std::string_view khz, std::string_view hz,
                           std::string_view modo, std::string_view atten,
                           std::string_view comm) {
  std::string r(1, atten == "S" ? cmdstring::kAttenuatorIn : cmdstring::kAttenuatorOut);
  r.append(mhz).append(".").append(khz).append(".").append(hz).append(modo).append("  ");
  std::string c(comm.substr(0, kCommentLen));
  c.resize(kCommentLen, ' ');
  return r + c;
}

}  // namespace dbformat
