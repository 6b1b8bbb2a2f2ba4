#include "qvnhlp/hlp.h"

#include <cstring>

#include "common/grafica.h"
#include "screenlib/crit_error.h"
#include "screenlib/fields.h"
#include "screenlib/video.h"
#include "screenlib/viewer.h"

int qvnhlp_run(int argc, char** argv) {
  Reset_Library();
  grafica_init();
  Calibrate_Delay();
  Get_Video_Mode("qvn.CFG");
  Install_Crit_Error();
  AbortPrint = 0;
  InputAbsolute = 0;

  if (argc < 2) {
    cls();
    plain_puts("\n\n\tBy T.Brugola\t\tUSO non ammesso ....\n\n");
    return 1;
  }
  if (std::strcmp(argv[1], "H") != 0) {
    cls();
    plain_puts("\n\n\tBy T.Brugola\t\tOPZIONI non ammesse ....\n\n");
    return 1;
  }
  Clr_Scr();
  Help_File("qvn.hlp", " HELP ");
  return 0;
}
