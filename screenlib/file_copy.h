// The library's file copy (Copia of the file manager).
#pragma once
#include <cstdint>

// Binary copy; 1 when copied, 0 when a file cannot be opened or a read or write fails (device
// errors ask first, see Crit_Retry). The destination is replaced whole or left as it was; a
// source that is not a plain file, or a destination the user may not write, is refused.
int16_t Copy_File(const char* source, const char* destination);
// The same copy, saying why it failed: 0 when copied, else the errno value (or platform's own
// codes), with `at_source` true when it was the source that could not be opened or read.
int Copy_File_Error(const char* source, const char* destination, bool& at_source);
