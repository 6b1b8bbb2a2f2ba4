// Any bytes through the CSV reader, the format detection and both importers, log2csv and the
// check, in the target's own folder and without a sync per input.
#include <cstdint>
#include <sstream>
#include <string>

#include "qvndb/csv.h"
#include "qvndb/qvndb.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_workdir();
  fuzz_without_sync();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char sep : {',', ';'}) {
    qvndb::CsvReader reader(text, sep);
    qvndb::CsvRow row;
    while (reader.next(row)) {
    }
  }
  fuzz_write("in.csv", data, size);
  std::ostringstream out, err;
  qvndb::run({"import", "in.csv", "out.db", "--force"}, out, err);
  qvndb::run({"check", "in.csv"}, out, err);
  qvndb::run({"log2csv", "in.csv", "out.csv", "--force"}, out, err);
  return 0;
}
