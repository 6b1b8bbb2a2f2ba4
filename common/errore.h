// The error signal of qvnanl and qvngen: the word ERRORE drawn in double-line box characters
// on rows 19-24 over whatever is shown, ten high-low beep pairs, then the screen as it was.
// A message already on row 25 is part of the saved screen and stays visible afterwards.
#pragma once
#include <array>
#include <string>

// Where the rows go: column 15, rows 19 to 24, each 52 cells wide.
constexpr int kErroreColonna = 15, kErroreRiga = 19, kErroreLargo = 52;

// Every caller passes 1; the signal is the same for any mode.
void errore(int modo);
// The six rows as code page 437 bytes, for a caller that shows them elsewhere too.
const std::array<std::string, 6>& errore_righe();
