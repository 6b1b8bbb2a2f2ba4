// Big digits.
#include "num.h"

int vis_freq(const char*) { return 0; }
void zero(int16_t, int16_t) {}
void uno(int16_t, int16_t) {}
void due(int16_t, int16_t) {}
void tre(int16_t, int16_t) {}
void quattro(int16_t, int16_t) {}
void cinque(int16_t, int16_t) {}
void sei(int16_t, int16_t) {}
void sette(int16_t, int16_t) {}
void otto(int16_t, int16_t) {}
void nove(int16_t, int16_t) {}
void null(int16_t, int16_t) {}
void punto(int16_t, int16_t) {}
