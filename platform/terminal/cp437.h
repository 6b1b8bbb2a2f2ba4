// Code page 437 to Unicode: every byte has a glyph, as on the PC's text screen
// (0x00 and 0xFF show as blanks, 0x01-0x1F as the PC's pictograms).
#pragma once
#include <cstdint>
#include <string>

namespace platform {

char32_t cp437_to_unicode(uint8_t b);
// UTF-8 of one CP437 byte.
std::string cp437_utf8(uint8_t b);
// UTF-8 of a CP437 byte string.
std::string cp437_to_utf8(const std::string& bytes);
// Reverse map for tests and key input: the CP437 byte of a code point, or -1.
int unicode_to_cp437(char32_t c);
// CP437 bytes of a UTF-8 string (a file name, a text from a file); characters without a
// CP437 form, control characters and bytes that are not UTF-8 become '?' each.
std::string utf8_to_cp437(const std::string& utf8);
// The nearest ASCII character to a CP437 glyph, for terminals that cannot show it: letters
// without their accents, '#' for a full block, '.' ':' '%' for the shades, '+' '-' '|' for
// frames.
char cp437_ascii(uint8_t b);

}  // namespace platform
