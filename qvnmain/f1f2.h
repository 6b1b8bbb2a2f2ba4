// Range scanner from F1 to F2: MODO_DUSO 'S' stops on a hit, 'M' stores hits in QVNTMP.TMP.
// Also the pieces the other scanners share with it: the screen clearing routines, the
// warning before QVNTMP.TMP is deleted and the keyboard look of reply waits.
#pragma once
#include <cstdint>

void f1f2(char MODO_DUSO);
void cancella();
void cancella_tutto();

// The warning that QVNTMP.TMP is about to be deleted. ESC: cancella_tutto and -1; any other
// key deletes the file, clears the screen and gives 1.
int avviso_qvntmp();

// A reply wait looks at the keyboard so that ESC ends a scanner even when the receiver is
// silent: esc_in_attesa takes the keys typed so far and is true when one of them is ESC.
// Other keys are held and go back to the keyboard, in order, with fine_attesa.
bool esc_in_attesa();
void fine_attesa();

// One whole key without echo: its character, or 0 for an extended key, whose scan code is
// taken with it so that it cannot pass for a letter (Right is 0x4D, "M").
int tasto();
