// Start and reset of the library: the modules' own resets in one call, then the start-up
// every library program shares.
#include "screenlib/library.h"

#include "screenlib/crit_error.h"
#include "screenlib/fields.h"
#include "screenlib/frames.h"
#include "screenlib/video.h"

void Reset_Library() {
  Reset_Video();
  Reset_Frames();
  Reset_Fields();
  Reset_Crit_Error();
}

void Start_Library(const char* settings_file) {
  Reset_Library();
  Calibrate_Delay();
  Get_Video_Mode(settings_file);
  Install_Crit_Error();
}
