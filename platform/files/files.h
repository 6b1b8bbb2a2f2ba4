// The files service as a whole, for the programs: the medium (file_system.h), case-blind names
// and old-style patterns (names.h), safe readers (reading.h), crash-safe rewrites
// (rewrite.h), appending (append.h), streams (streams.h) and temporary files (temporary.h).
// Inside platform/files each subject includes only what it uses.
#pragma once
#include "platform/files/append.h"
#include "platform/files/file_system.h"
#include "platform/files/names.h"
#include "platform/files/reading.h"
#include "platform/files/rewrite.h"
#include "platform/files/streams.h"
#include "platform/files/temporary.h"
