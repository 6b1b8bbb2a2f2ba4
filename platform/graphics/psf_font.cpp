// PSF1: 4-byte header (0x36 0x04, mode, glyph height), 256 or 512 glyphs 8 pixels wide, then
// a table of little-endian 16-bit code points per glyph ending in 0xFFFF (0xFFFE starts
// sequences, which are skipped). PSF2: 32-byte header, any size, a UTF-8 table per glyph
// ending in 0xFF (0xFE starts sequences). gzread reads plain files as well.
#include "platform/graphics/psf_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/terminal/cp437.h"
#include "platform/files/files.h"

namespace platform {
namespace {

// The caller must make sure that at + 3 lies inside d. The top byte is widened to unsigned before
// its shift, because a byte of 0x80 or more shifted by 24 does not fit a signed int. Bytes 72 B5
// 4A 86 give 0x864AB572.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// One UTF-8 code point from d[i..end), advancing i; 0xFFFD when malformed.
char32_t utf8_at(const std::vector<uint8_t>& d, size_t& i, size_t end) {
  uint8_t b = d[i++];
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = more == 3 ? b & 0x07 : more == 2 ? b & 0x0F : more == 1 ? b & 0x1F : b;
  for (; more > 0; --more) {
    // The offending byte is not consumed, so the next call starts decoding at it and a terminator
    // there is still seen.
    if (i >= end || (d[i] & 0xC0) != 0x80) return 0xFFFD;
    c = c << 6 | (d[i++] & 0x3F);
  }
  return c;
}

}  // namespace

std::string PsfFont::load(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return errno_text(errno);
  std::vector<uint8_t> d;
  uint8_t buf[8192];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) d.insert(d.end(), buf, buf + n);
  bool bad_read = n < 0;
  gzclose(f);
  if (bad_read) return "file danneggiato";
  return parse(d);
}

// The object is reset first and its fields are filled only after the last check, so a refused font
// leaves loaded() false, even if another font was loaded before.
std::string PsfFont::parse(const std::vector<uint8_t>& d) {
  *this = PsfFont{};
  uint32_t count, header, flags;
  std::map<char32_t, uint32_t> by_code;
  size_t table;
  int w, h;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    count = d[2] & 1 ? 512 : 256;
    h = d[3];
    w = 8;
    header = 4;
    flags = d[2] & 2;
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572) {
    header = le32(d, 8);
    flags = le32(d, 12) & 1;
    count = le32(d, 16);
    h = static_cast<int>(le32(d, 24));
    w = static_cast<int>(le32(d, 28));
    if (le32(d, 20) != static_cast<uint32_t>(h) * ((w + 7) / 8)) return "formato non valido";
  } else {
    return "non e` un font PSF";
  }
  // A height of at least 1 is what loaded() relies on. A PSF2 size too large for int turns
  // negative and is refused here too.
  if (w < 1 || w > 32 || h < 1 || h > 64 || count == 0 || count > 65536) return "formato non valido";
  // Rows are padded to whole bytes: a width of 12 gives (12 + 7) / 8 = 2.
  const int row_bytes = (w + 7) / 8;
  const size_t glyph_bytes = static_cast<size_t>(row_bytes) * h;
  table = header + glyph_bytes * count;
  if (table > d.size()) return "file troncato";

  if (flags) {
    const bool psf1 = d[0] == 0x36;
    size_t i = table;
    for (uint32_t g = 0; g < count && i < d.size(); ++g) {
      bool in_sequence = false;
      for (;;) {
        if (psf1) {
          if (i + 1 >= d.size()) break;
          char32_t c = d[i] | d[i + 1] << 8;
          i += 2;
          if (c == 0xFFFF) break;
          // The flag holds until the glyph's terminator, so the members of a sequence are read
          // past but never mapped as single characters.
          if (c == 0xFFFE) in_sequence = true;
          else if (!in_sequence) by_code.emplace(c, g);
        } else {
          if (i >= d.size()) break;
          // The markers are tested before decoding, since utf8_at would take 0xFF or 0xFE for a
          // lead byte.
          if (d[i] == 0xFF) { ++i; break; }
          if (d[i] == 0xFE) { ++i; in_sequence = true; continue; }
          char32_t c = utf8_at(d, i, d.size());
          // emplace keeps the first entry, so when two glyphs claim one code point the lower glyph
          // number wins.
          if (!in_sequence) by_code.emplace(c, g);
        }
      }
    }
  }

  width_ = w;
  height_ = h;
  row_bytes_ = row_bytes;
  glyph_bytes_ = static_cast<int>(glyph_bytes);
  glyphs_.assign(d.begin() + header, d.begin() + static_cast<std::ptrdiff_t>(table));
  auto question = by_code.find(U'?');
  for (int b = 0; b < 256; ++b) {
    auto it = by_code.find(cp437_to_unicode(static_cast<uint8_t>(b)));
    // Without a Unicode table the byte itself is the glyph number. With one, an unmapped byte
    // shows the question mark, or glyph 0 if that is missing too. Each stored index is below
    // count, which pixel() needs because it does not check it.
    if (it != by_code.end()) index_[b] = it->second;
    else if (by_code.empty() && static_cast<uint32_t>(b) < count) index_[b] = static_cast<uint32_t>(b);
    else index_[b] = question != by_code.end() ? question->second : 0;
  }
  return "";
}

bool PsfFont::pixel(uint8_t cp437, int col, int row) const {
  if (col < 0 || col >= width_ || row < 0 || row >= height_) return false;
  const uint8_t* g = glyphs_.data() + static_cast<size_t>(index_[cp437]) * glyph_bytes_;
  // Column 10 is in byte 1 of the row, shifted right by 7 - 2 = 5.
  return (g[row * row_bytes_ + col / 8] >> (7 - col % 8)) & 1;
}

}  // namespace platform
