// The start and the reset of the screen library as a whole: each module puts back its own
// state (video, frames, fields, crit_error); this is the one place that knows them all.
#pragma once

// Puts every library global (colours, delay, keys, field and error-handler state) back to
// its start value; programs call it first in their _run so each run starts clean.
void Reset_Library();
// How every library program starts: Reset_Library, the delay calibrated, the colours of
// `settings_file` loaded, the critical-error dialogue installed (print and editor modes off).
void Start_Library(const char* settings_file);
