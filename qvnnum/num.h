// The digit display demo: its own copy of the big-digit routines, one row higher and one
// column further left than the tuning display, in plain output (no colour).
// Positions are 1-based (column, row); a glyph is four rows of four cells.
#pragma once

namespace qvnnum {

void vis_freq(const char* freq);
void null(int x, int y);
void zero(int x, int y);
void uno(int x, int y);
void due(int x, int y);
void tre(int x, int y);
void quattro(int x, int y);
void cinque(int x, int y);
void sei(int x, int y);
void sette(int x, int y);
void otto(int x, int y);
void nove(int x, int y);
void punto(int x, int y);

}  // namespace qvnnum

int qvnnum_run(int argc, char** argv);
