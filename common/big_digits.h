// The big digits' glyphs: four rows of four cells each, as code page 437 bytes (0xDB full
// block, 0xDF upper half, 0xDC lower half); glyphs 0 to 9 are the digits, kGlifoVuoto the blank.
// The tuning display and the digit demo draw them each in their own way.
#pragma once

inline constexpr int kGlifoVuoto = 10;

inline constexpr const char* kGlifi[11][4] = {
    {"\xDB\xDF\xDF\xDB", "\xDB  \xDB", "\xDB  \xDB", "\xDF\xDF\xDF\xDF"},      // 0
    {"  \xDB ", "  \xDB ", "  \xDB ", "  \xDF "},                              // 1
    {"\xDF\xDF\xDF\xDB", "\xDC\xDC\xDC\xDB", "\xDB   ", "\xDF\xDF\xDF\xDF"},  // 2
    {"\xDF\xDF\xDF\xDB", "\xDC\xDC\xDC\xDB", "   \xDB", "\xDF\xDF\xDF\xDF"},  // 3
    {"\xDB  \xDB", "\xDB\xDC\xDC\xDB", "   \xDB", "   \xDF"},                  // 4
    {"\xDB\xDF\xDF\xDF", "\xDB\xDC\xDC\xDC", "   \xDB", "\xDF\xDF\xDF\xDF"},  // 5
    {"\xDB\xDF\xDF\xDF", "\xDB\xDC\xDC\xDC", "\xDB  \xDB", "\xDF\xDF\xDF\xDF"},  // 6
    {"\xDB\xDF\xDF\xDB", "   \xDB", "   \xDB", "   \xDF"},                      // 7
    {"\xDB\xDF\xDF\xDB", "\xDB\xDC\xDC\xDB", "\xDB  \xDB", "\xDF\xDF\xDF\xDF"},  // 8
    {"\xDB\xDF\xDF\xDB", "\xDB\xDC\xDC\xDB", "   \xDB", "   \xDF"},            // 9
    {"    ", "    ", "    ", "    "},                                          // blank
};
