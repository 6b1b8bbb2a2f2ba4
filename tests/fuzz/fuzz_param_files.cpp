// Any bytes as the tuning parameter files, then a step up and down with what was read.
#include <cstdint>

#include "qvnmain/rig.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_workdir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_backends();
  fuzz_write("qvn.f1", data, size);
  fuzz_write("qvn.f2", data, size);
  fuzz_write("qvn.stp", data, size);
  char freq[20] = {}, freq2[20] = {}, step[2] = {}, step_val[6] = {};
  int32_t count = r_freq(freq);
  int32_t count2 = r_freq2(freq2);
  if (r_step(step, step_val) == 1 && count > 0) {
    count = inc_freq(freq, count, step, step_val);
    count = dec_freq(freq, count, step, step_val);
  }
  (void)count2;
  return 0;
}
