// String routines on NUL-terminated byte strings with 1-based positions.
// Builders write into a caller's buffer (which must hold the result and its zero) and return
// it; editors change the text where it lies. A blank is any code from 1 to 32.
// Include as "screenlib/strings.h" (the folder is never an include path of its own).
#pragma once
#include <cstdint>

// Builders.
char* Cen(const char* text, char* dest, int16_t width);  // centred, odd blank to the right
char* LJ(const char* text, char* dest, int16_t width);   // left-justified or cut
char* RJ(const char* text, char* dest, int16_t width);   // right-justified or last width chars
char* Rpt(const char* text, char* dest, int16_t count);
// At most count characters from position start (start below 1 counts from 1).
char* Copy(const char* text, int16_t start, int16_t count, char* dest);

// In-place editors (the text's buffer must hold the result).
char* Delete(char* text, int16_t start, int16_t count);
char* Insert(const char* piece, char* text, int16_t position);
char* Replace(const char* piece, char* text, int16_t position);
char* Erase_White(char* text);
char* Erase_White_Begin(char* text);
char* Erase_White_End(char* text);

// Searches and tests.
int16_t Pos(char c, const char* text);
// One left-to-right scan that does not back up after a partial match.
int16_t Str_Pos(const char* piece, const char* text, uint8_t ignore_case);
int16_t Num_Chars(char c, const char* text);
int16_t Num_Decs(const char* text);
int16_t Num_Ints(const char* text);
int16_t Is_Text(const char* text);
int16_t Str_IsInt(const char* text);
int16_t Common_Chars(const char* text, const char* set);
