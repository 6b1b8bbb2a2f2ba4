// Any bytes through the CSV reader, the format detection and both importers.
#include <cstdint>
#include <sstream>
#include <string>
#include <unistd.h>
#include <cstdlib>

#include "platform/files/files.h"
#include "qvndb/csv.h"
#include "qvndb/qvndb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char sep : {',', ';'}) {
    qvndb::CsvReader reader(text, sep);
    qvndb::CsvRow row;
    while (reader.next(row)) {
    }
  }
  static const std::string dir = [] {
    char tmpl[] = "/tmp/qvndb-fuzz-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  platform::write_file_atomic(dir + "/in.csv", text);
  std::ostringstream out, err;
  qvndb::run({"import", dir + "/in.csv", dir + "/out.db", "--force"}, out, err);
  qvndb::run({"check", dir + "/in.csv"}, out, err);
  qvndb::run({"log2csv", dir + "/in.csv", dir + "/out.csv", "--force"}, out, err);
  return 0;
}
