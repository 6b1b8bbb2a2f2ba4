// Bitmap console fonts (PSF version 1 or 2, gzip-compressed or plain) loaded at run time, as
// Debian's console-setup-linux ships them in /usr/share/consolefonts. Glyphs are found by
// code page 437 byte through the font's Unicode table; a glyph row is one bit per pixel,
// leftmost pixel in the highest bit.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class PsfFont {
 public:
  // Reads the file; "" on success, otherwise why it could not be used.
  std::string load(const std::string& path);
  bool loaded() const { return height_ > 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  // True when pixel (col, row) of the glyph for a code page 437 byte is set.
  bool pixel(uint8_t cp437, int col, int row) const;

 private:
  std::string parse(const std::vector<uint8_t>& d);
  int width_ = 0, height_ = 0, row_bytes_ = 0, glyph_bytes_ = 0;
  std::vector<uint8_t> glyphs_;
  std::array<uint32_t, 256> index_{};  // glyph of each CP437 byte
};

}  // namespace platform
