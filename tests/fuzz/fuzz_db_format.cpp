// Any bytes as a database file: line reader, both header rules, the command-string checks.
#include <cstdint>
#include <string>

#include "common/db_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  dbformat::LineReader reader(text);
  std::string line;
  bool first = true;
  while (reader.next(line)) {
    if (line.size() > static_cast<size_t>(dbformat::kMaxLine)) __builtin_trap();
    if (first) {
      (void)dbformat::header_exact(line);
      (void)dbformat::header_scan(line);
      first = false;
    }
    if (dbformat::command_error(line) == nullptr) {
      int32_t count = dbformat::command_count(line);
      if (count < dbformat::kMinCount || count > dbformat::kMaxCount) __builtin_trap();
    }
  }
  return 0;
}
