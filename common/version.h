// The suite's version, as the banner shows it; --version of the command-line programs prints it.
#pragma once

namespace qvn {
inline constexpr const char* kVersione = "3.01";
}  // namespace qvn
