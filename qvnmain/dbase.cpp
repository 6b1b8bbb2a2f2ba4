// The check that a file is a frequency database, as the database scan needs it: the first
// character of its first line is "0".
#include "qvnmain/dbase.h"

#include <cstdio>
#include <string>

#include "common/db_format.h"
#include "platform/files.h"

int file_db(const char* nome) {
  std::FILE* f = std::fopen(platform::resolve_name(nome).c_str(), "rb");
  if (!f) return -1;
  char buf[dbformat::kMaxLine + 2];
  size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  dbformat::LineReader righe(std::string_view(buf, n));
  std::string prima;
  return righe.next(prima) && dbformat::header_scan(prima) ? 1 : -1;
}
