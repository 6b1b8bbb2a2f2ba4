// Prints the bounds of one range scanner channel (bench/support/bounds.h) for the shell
// benches, so their figures are those of the in-process rows: one line of rit, the reply
// delay d and the pacing, line, slower and exact times in ms.
//
//   bench_channel_bounds RIT [REPLY_DELAY_MS (default 3, qvnsim's)]
#include <cstdio>
#include <cstdlib>

#include "bench/support/bounds.h"

int main(int argc, char** argv) {
  const int rit = argc > 1 ? std::atoi(argv[1]) : 0, d = argc > 2 ? std::atoi(argv[2]) : 3;
  if (argc < 2 || argc > 3 || rit < 1 || rit > 999 || d < 0 || d > 1000) {
    std::fprintf(stderr, "usage: bench_channel_bounds RIT (1-999) [REPLY_DELAY_MS (0-1000)]\n");
    return 2;
  }
  const bench::Bounds b = bench::channel_bounds(rit, d);
  std::printf("rit %d d %d pacing %.3f line %.3f slower %.3f exact %.3f\n", rit, d, b.pacing_ms, b.line_ms,
              b.slower_ms(), b.exact_ms);
  return 0;
}
