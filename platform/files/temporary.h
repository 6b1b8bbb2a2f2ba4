// Temporary files: those of rewrites under way, listed so that a signal removes them, the
// leftovers of crashed processes (".NAME.tmp-PID-XXXXXX" beside NAME, removed at the next
// rewrite of NAME), and private nameless files. Functions return 0 or an errno value.
#pragma once
#include <sys/types.h>

#include <string>

namespace platform {

// A new temporary file for the file `base` in `dir`, made with O_CREAT | O_EXCL | O_NOFOLLOW
// (never through a link) and `flags`, listed for removal on signals under `slot` (-1 when the
// list is full). The leftovers of crashed processes for `base` go first.
int make_temporary(const std::string& dir, const std::string& base, int flags, mode_t mode,
                   std::string& path, int& fd, int& slot);
// Takes a temporary file off the list (it was renamed or removed); `slot` becomes -1.
void forget_temporary(int& slot);

// The temporary files of rewrites now under way, removed: safe in a signal handler. The real
// backends call it on INT, TERM and HUP; a program without them installs
// remove_temporaries_on_signals() (which then ends by the signal, as the default would).
void remove_temporary_files();
void remove_temporaries_on_signals();

// A private temporary file standing for `name` (a command's result file) in its folder, open
// for reading and writing by this user only. It has no name in the folder (made nameless, or
// given a hidden name with O_EXCL and unnamed at once), so nothing is left of it however the
// program ends, signals and crashes included; `name` itself is never opened, made or removed,
// whatever is there (a link, a FIFO, another file). Close it with files().close.
int open_private_temp(const std::string& name, int& fd);

}  // namespace platform
