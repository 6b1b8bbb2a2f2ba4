#include <iostream>

#include "qvndb/qvndb.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return qvndb::run(args, std::cout, std::cerr);
}
