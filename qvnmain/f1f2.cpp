// Range scanner from F1 to F2 (being written).
#include "qvnmain/f1f2.h"

void f1f2(char MODO_DUSO) { (void)MODO_DUSO; }
void cancella() {}
void cancella_tutto() {}
