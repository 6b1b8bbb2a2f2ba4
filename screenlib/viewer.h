// File viewer, directory picker and line reader. Lines end at CR, CR LF or LF.
// Paths use "/" as the directory separator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reads one line of at most `max_len` characters into buf (max_len + 1 bytes). 1 when a line
// was read, 0 at the end of the file (what was stored before the end stays in buf, a
// trailing Ctrl+Z removed).
int16_t Read_Line(FILE* f, char* buf, int16_t max_len);
// The file paged 20 lines at a time in a frame titled `title` (PgUp, PgDn, Home and End for
// the first and the last page, Esc). The file is read as the pages are shown, so a file of any
// size shows at once; only regular files are shown (a FIFO or a device is reported as missing).
// "qvn.hlp" and "TINTSET.HLP" are also looked for among the installed data files.
void Help_File(const char* file_name, const char* title);
// Help_File on a regular file already open for reading (a temporary file without a name); the
// title also names it in messages. The descriptor stays open.
void Help_Open_File(int fd, const char* title);
// Picker for the names matching `path` ("*.*", "data/*.db"); directories show as "*name".
// On a choice `path` becomes the prefix and the name, or for a directory "prefix/DIR/*.*",
// and the result is 1; 0 when nothing could be shown (no match, an empty folder) or the result
// would not fit in path_size bytes; `path` is then unchanged.
int16_t Show_Dir(char* path, size_t path_size);
