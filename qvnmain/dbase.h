// Database file check used by the database scan.
#pragma once

// 1 when the file's first line begins with "0", -1 otherwise or when it cannot be opened.
int file_db(const char* nome);
