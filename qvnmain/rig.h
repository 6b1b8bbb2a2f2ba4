// Stepping a command string with its frequency count, and reading the parameter files back.
#pragma once
#include <cstdint>

// STEP holds one letter ("K" or "H"), STEP_VAL up to five digits (holders of 2 and 6 bytes).
int32_t inc_freq(char* Freq, int32_t Freq_int, const char* STEP, const char* STEP_VAL);
int32_t dec_freq(char* Freq, int32_t Freq_int, const char* STEP, const char* STEP_VAL);
// Freq must hold at least 15 bytes; result the count, -1 when the file cannot be read.
int32_t r_freq(char* Freq);
int32_t r_freq2(char* Freq);
int r_step(char* STEP, char* STEP_VAL);
