// Big-digit frequency display: four-row glyphs in yellow on black.
#pragma once
#include <cstdint>

// Callers pass the whole command string, with the attenuator letter in front and the mode letter
// at the end, and make no use of the result.
int vis_freq(const char* FREQ);

void zero(int16_t x, int16_t y);
void uno(int16_t x, int16_t y);
void due(int16_t x, int16_t y);
void tre(int16_t x, int16_t y);
void quattro(int16_t x, int16_t y);
void cinque(int16_t x, int16_t y);
void sei(int16_t x, int16_t y);
void sette(int16_t x, int16_t y);
void otto(int16_t x, int16_t y);
void nove(int16_t x, int16_t y);
void null(int16_t x, int16_t y);
void punto(int16_t x, int16_t y);
