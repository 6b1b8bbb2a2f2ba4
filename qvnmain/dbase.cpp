// The check that a file is a frequency database, as the database scan needs it: the first
// character of its first line is "0".
#include "qvnmain/dbase.h"

#include <string>

#include "common/db_format.h"
#include "platform/files/files.h"

int file_db(const char* nome) {
  // A FIFO or a device under a database's name is refused, never waited on.
  std::string testa;
  if (platform::read_head(nome, dbformat::kMaxLine + 2, testa) != 0) return -1;
  dbformat::LineReader righe(testa);
  std::string prima;
  return righe.next(prima) && dbformat::header_scan(prima) ? 1 : -1;
}
