// The qvnrigd program; its logic is qvnrigd_run.
#include <iostream>

#include "qvnrigd/qvnrigd.h"

int main(int argc, char** argv) { return qvnrigd_run(argc, argv, std::cout, std::cerr); }
