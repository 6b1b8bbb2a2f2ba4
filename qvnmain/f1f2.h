// Range scanner from F1 to F2: MODO_DUSO 'S' stops on a hit, 'M' stores hits in QVNTMP.TMP.
#pragma once

void f1f2(char MODO_DUSO);
void cancella();
void cancella_tutto();
