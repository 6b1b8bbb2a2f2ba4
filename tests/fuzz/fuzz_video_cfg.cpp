// Any bytes as the colour settings file, loaded by the library and by the configurator, then
// drawn as the configurator's samples.
#include <cstdint>

#include "screenlib/library.h"
#include "screenlib/video.h"
#include "tests/fuzz/fuzz_support.h"
#include "tintset/tintset.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_workdir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_backends();
  fuzz_write("qvn.CFG", data, size);
  Reset_Library();
  Get_Video_Mode("qvn.CFG");
  Init_Video_Record("qvn.CFG");
  const uint8_t attrs[] = {Normal, VidHigh, Reverse, Black, Blue, Green, Cyan,
                           Red,    Magenta, Brown,   White, BWhite, Background};
  for (uint8_t a : attrs) {
    Show_FSample(30, 5, a, "NORMAL");
    Show_BSample(49, 5, a, "");
    (void)Blend(a);
  }
  return 0;
}
