// qvnsim, the simulated receiver as a program: the engine served on a pseudo-terminal or a
// serial device, with an optional band plan, a time-stamped log of what crossed the line,
// pacing as a 4800 bit/s line, a fixed level and fault injection. --help lists the options.
#pragma once
#include <ostream>

// The whole program: `out` gets the pty's slave name and the help, `err` the errors.
// Returns the exit status: 0 after INT/TERM/HUP or --help, 2 when it cannot start (bad
// options, unreadable or malformed band file, log or line that cannot be opened), 1 when the
// line is lost while serving.
int qvnsim_run(int argc, char** argv, std::ostream& out, std::ostream& err);
