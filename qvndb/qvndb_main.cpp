#include <iostream>

#include "platform/files/files.h"
#include "qvndb/qvndb.h"

int main(int argc, char** argv) {
  // A closed terminal or Ctrl-C while an output is written leaves no temporary file.
  platform::remove_temporaries_on_signals();
  std::vector<std::string> args(argv + 1, argv + argc);
  return qvndb::run(args, std::cout, std::cerr);
}
