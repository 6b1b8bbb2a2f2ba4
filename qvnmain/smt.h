// The signal meter: a box with a scale and a bar of 16 levels, fed by the receiver's replies.
#pragma once
#include <cstdint>


void vis_smitter();
void vis_segnale2(int16_t ch_rs);
void vis_segnale();
void smitter();
