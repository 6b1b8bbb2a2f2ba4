// Manual tuning: "+"/"-" steps with big digits and the meter; S, M, A change step, mode and
// attenuator; R stores the frequency in QVNTMP.DB; ESC leaves.
#pragma once
#include <cstdint>
#include <string>

int16_t s_man();
// Tunes the caller's command string in place; returns the count at exit.
int32_t manuale(char* Freq, int32_t Freq_SM);

// The name of a mode letter padded to larghezza (12 in the information blocks); a byte that
// is no mode reads as USB.
std::string nome_modo(char lettera, int larghezza = 12);
