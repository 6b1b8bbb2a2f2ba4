// The property checks of fuzz targets: a failed one says which it was, then ends the run as
// libFuzzer's finding (the input is saved by libFuzzer).
#pragma once
#include <cstdio>
#include <cstdlib>

#define CHECK(x)                                                                  \
  do {                                                                            \
    if (!(x)) {                                                                   \
      std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #x); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)
