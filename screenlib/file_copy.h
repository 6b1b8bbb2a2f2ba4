// The library's file copy (Copia of the file manager).
#pragma once
#include <cstdint>

// Binary copy; 1 when copied, 0 when a file cannot be opened or a read or write fails (device
// errors ask first, see Crit_Retry). The destination is replaced whole or left as it was; a
// source that is not a plain file, or a destination the user may not write, is refused.
int16_t Copy_File(const char* source, const char* destination);
