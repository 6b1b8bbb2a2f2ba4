// The rows are kept as they look and turned into code page 437 bytes once, on first use.
#include "common/errore.h"

#include <array>
#include <string>

#include "platform/terminal/cp437.h"
#include "screenlib/frames.h"
#include "screenlib/video.h"

namespace {

constexpr int kBeepPairs = 10;

constexpr std::array<const char*, 6> kRows = {
    "╔══════╗ ╔══════╗ ╔══════╗ ╔═════╗ ╔══════╗ ╔══════╗",
    "║ ╔════╝ ║ ╔══╗ ║ ║ ╔══╗ ║ ║ ╔═╗ ║ ║ ╔══╗ ║ ║ ╔════╝",
    "║ ╚═══╗  ║ ╚══╝ ║ ║ ╚══╝ ║ ║ ║ ║ ║ ║ ╚══╝ ║ ║ ╚═══╗ ",
    "║ ╔═══╝  ║ ╔╗╔══╝ ║ ╔╗╔══╝ ║ ║ ║ ║ ║ ╔╗╔══╝ ║ ╔═══╝ ",
    "║ ╚════╗ ║ ║║╚══╗ ║ ║║╚══╗ ║ ╚═╝ ║ ║ ║║╚══╗ ║ ╚════╗",
    "╚══════╝ ╚═╝╚═══╝ ╚═╝╚═══╝ ╚═════╝ ╚═╝╚═══╝ ╚══════╝",
};

}  // namespace

const std::array<std::string, 6>& errore_righe() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // valid.
  static const std::array<std::string, 6> rows = [] {
    std::array<std::string, 6> r;
    // A box character takes three bytes in UTF-8 but one in code page 437, so a converted row has
    // one byte a cell, 52 in all.
    for (size_t i = 0; i < kRows.size(); ++i) r[i] = platform::utf8_to_cp437(kRows[i]);
    return r;
  }();
  return rows;
}

void errore([[maybe_unused]] int modo) {
  uint8_t schermo[kScreenBytes];
  Save_Screen(schermo);
  const auto& rows = errore_righe();
  for (size_t i = 0; i < rows.size(); ++i)
    F_WriteXY(kErroreColonna, static_cast<int16_t>(kErroreRiga + i), Reverse, rows[i].c_str());
  // The word stays up only for the length of the beeps, since the saved screen is put back right
  // after them.
  for (int i = 0; i < kBeepPairs; ++i) {
    Beep_Hi();
    Beep_Lo();
  }
  Restore_Screen(schermo);
}
