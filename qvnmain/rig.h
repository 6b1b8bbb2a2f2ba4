// Stepping a command string with its frequency count, and reading the parameter files back.
#pragma once
#include <cstdint>

// STEP holds one letter ("K" or "H"), STEP_VAL up to five digits (holders of 2 and 6 bytes).
// The step in counts of 100 Hz: "H" counts hertz (whole hundreds), anything else kHz.
int32_t passo_conteggi(const char* STEP, const char* STEP_VAL);
int32_t inc_freq(char* Freq, int32_t Freq_int, const char* STEP, const char* STEP_VAL);
int32_t dec_freq(char* Freq, int32_t Freq_int, const char* STEP, const char* STEP_VAL);
// Freq must hold at least 15 bytes; result the count, or -1 after the unreadable-file message
// when the file is missing or does not hold a 12-character command string in range (the
// holder is then left as it was).
int32_t r_freq(char* Freq);
int32_t r_freq2(char* Freq);
// 1, or -1 after the message when "qvn.stp" is missing or holds no letter K/H, blank and a
// value of 1 or more.
int r_step(char* STEP, char* STEP_VAL);
