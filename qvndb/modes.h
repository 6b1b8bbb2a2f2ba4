// The receiver's modes as the lists outside the suite name them: the rows of common/modes.h,
// looked up by a list's name for a mode (case and surrounding blanks ignored).
#pragma once
#include <string_view>

#include "common/modes.h"

namespace qvndb {

using modes::Mode;

// The row a name of CHIRP or of a bookmarks file is read as; nullptr when unknown.
const Mode* mode_named(std::string_view name);

}  // namespace qvndb
