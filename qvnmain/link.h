// qvnmain's side of the receiver link: the port's start and change with their message, and
// the pacing-delay form; the exchanges themselves are common/rs232.
#pragma once
#include "common/rs232.h"

// BIOS initialisation of the port in use; a device that cannot be opened is reported on the
// message line.
void init_porta();
// The port change: 7 selects COM_1, 8 selects COM_2, and the port is initialised again.
void cambia_porta(int scelta);

int rs232_ritardo();
