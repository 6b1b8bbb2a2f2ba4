// Tuning parameters: the forms, the parameter files and the found-frequency logs.
#include "lib.h"

TuningState tuning;

int in_freq(const char*, int) { return -1; }
int in_freq2(const char*, int) { return -1; }
int in_step(const char*, int) { return -1; }
int in_modo(const char*, int, char*) { return -1; }
int in_attenuatore(const char*, int, char*) { return -1; }
int in_ritardo() { return -1; }
void rig_freq() {}
void rig_freq2() {}
int32_t rig_freq_int() { return 0; }
int32_t rig_freq_int2() { return 0; }
int salva(const char*) { return 0; }
void salva_f(const char*) {}
void salva_s(const char*) {}
void salva_sing(const char*, const char*) {}
