// Stepping and the parameter files.
#include "rig.h"

int32_t inc_freq(char*, int32_t Freq_int, const char*, const char*) { return Freq_int; }
int32_t dec_freq(char*, int32_t Freq_int, const char*, const char*) { return Freq_int; }
int32_t r_freq(char*) { return -1; }
int32_t r_freq2(char*) { return -1; }
int r_step(char*, char*) { return -1; }
