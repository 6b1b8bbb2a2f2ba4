// The qvnsim program; its logic is qvnsim_run.
#include <iostream>

#include "sim/qvnsim.h"

int main(int argc, char** argv) { return qvnsim_run(argc, argv, std::cout, std::cerr); }
