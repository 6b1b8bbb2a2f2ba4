// libFuzzer target for the input checks that take outside bytes: the line reader on a file
// of any content, the date check, and the number checks of the numeric fields.
// Input: the whole buffer is the file; its lines (LF-separated) are also, in turn, the date
// text, the numeric picture, the typed number, and the minimum and maximum.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screenlib/fields.h"
#include "screenlib/viewer.h"

namespace {

std::string part(const std::vector<std::string>& parts, size_t i) {
  return i < parts.size() ? parts[i] : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);

  if (size > 0) {
    FILE* f = fmemopen(input.data(), input.size(), "rb");
    if (f) {
      const int16_t max_len = static_cast<int16_t>(data[0] % 100);
      std::vector<char> buf(static_cast<size_t>(max_len) + 1);
      for (int lines = 0; Read_Line(f, buf.data(), max_len) && lines <= static_cast<int>(size);
           ++lines) {
        if (std::strlen(buf.data()) > static_cast<size_t>(max_len)) std::abort();
      }
      std::fclose(f);
    }
  }

  std::vector<std::string> parts;
  for (size_t b = 0;;) {
    size_t e = input.find('\n', b);
    parts.push_back(input.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }

  // The date check rewrites its text to 8 characters.
  std::string date = part(parts, 0).c_str();
  std::vector<char> dbuf(date.size() < 8 ? 9 : date.size() + 1);
  std::memcpy(dbuf.data(), date.c_str(), date.size() + 1);
  if (Check_Date(dbuf.data()) && std::strlen(dbuf.data()) != 8) std::abort();

  // The number checks: the stored form must fit the field the picture makes.
  std::string picture = part(parts, 1).c_str();
  std::string typed = part(parts, 2).c_str();
  float lo = std::strtof(part(parts, 3).c_str(), nullptr);
  float hi = std::strtof(part(parts, 4).c_str(), nullptr);
  int16_t V, F, P;
  const size_t field = static_cast<size_t>(Num_Pattern_Size(picture.c_str(), V, F, P)) + (lo < 0 ? 1 : 0);
  std::vector<char> text(std::max(typed.size(), field) + 1);
  std::memcpy(text.data(), typed.c_str(), typed.size() + 1);
  char message[160];
  NumCheck r = Check_Num_Entry(text.data(), picture.c_str(), lo, hi, message, sizeof message);
  const bool has_text = std::any_of(typed.begin(), typed.end(),
                                    [](char c) { return static_cast<unsigned char>(c) > 32; });
  if (r == Num_Ok && has_text && std::strlen(text.data()) > field)
    std::abort();
  if (r != Num_Ok && std::strcmp(text.data(), typed.c_str()) != 0) std::abort();
  return 0;
}
