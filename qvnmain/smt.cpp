// The signal meter.
#include "smt.h"

void vis_smitter() {}
void vis_segnale2(int16_t) {}
void vis_segnale() {}
void smitter() {}
