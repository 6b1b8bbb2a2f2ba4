// The help program: shows "qvn.hlp" in the library's viewer. Selector "H" (exact) required.
#pragma once

int qvnhlp_run(int argc, char** argv);
