// Single-frequency monitor (being written).
#include "qvnmain/sfrq.h"

void sing_freq() {}
