// Manual tuning.
#include "sman.h"

int16_t s_man() { return 0; }
int32_t manuale(char*, int32_t Freq_SM) { return Freq_SM; }
