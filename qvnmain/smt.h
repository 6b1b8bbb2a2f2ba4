// The signal meter: a box with a scale and a bar of 16 levels, fed by the receiver's replies.
// Replies "A" to "P" are levels; any other byte is a miss and leaves the bar as it is.
#pragma once
#include <cstdint>

// Start values of the miss counter: the interactive meter blanks the bar on the first miss
// before any level; the tuning loops wait for 42 misses in a row.
constexpr int16_t MANCATE_SMITTER = 1000;
constexpr int16_t MANCATE_MANUALE = 9;

void vis_smitter();
void vis_segnale2(int16_t ch_rs);
void vis_segnale();
// One reading in a loop that feeds the bar: a level sets `mancate` to 0 and draws; a miss
// counts, and more than 50 in a row blank the bar and start the count again.
void aggiorna_segnale(int16_t ch_rs, int16_t& mancate);
void smitter();
