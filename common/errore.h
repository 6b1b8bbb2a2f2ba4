// The error signal of qvnanl and qvngen: the word ERRORE drawn in double-line box characters
// on rows 19-24 over whatever is shown, ten high-low beep pairs, then the screen as it was.
// A message already on row 25 is part of the saved screen and stays visible afterwards.
#pragma once

// Every caller passes 1; the signal is the same for any mode.
void errore(int modo);
