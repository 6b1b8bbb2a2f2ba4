// Any bytes as a database file: line reader, both header rules, the command-string checks.
#include <cstdint>
#include <string>

#include "common/command_string.h"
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
      // An accepted string is in range and written back the same.
      const int32_t count = cmdstring::leading_count(line);
      if (!cmdstring::in_range(count)) __builtin_trap();
      const std::string_view cmd = std::string_view(line).substr(0, cmdstring::kLength);
      if (cmdstring::format(cmd[0], count, cmd[11]) != cmd) __builtin_trap();
    }
  }
  return 0;
}
