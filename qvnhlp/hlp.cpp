/*
 * Opens the help viewer once the selector passes; a refused call clears the screen, prints a
 * message and returns 1.
 */
#include "qvnhlp/hlp.h"

#include <cstring>

#include "common/grafica.h"
#include "screenlib/library.h"
#include "screenlib/video.h"
#include "screenlib/viewer.h"

int qvnhlp_run(int argc, char** argv) {
  grafica_init();
  Start_Library("qvn.CFG");

  if (argc < 2) {
    cls();
    plain_puts("\n\n\tBy T.Brugola\t\tUSO non ammesso ....\n\n");
    return 1;
  }
  // The argc test above makes argv[1] readable; "h" or "HH" is refused.
  if (std::strcmp(argv[1], "H") != 0) {
    cls();
    plain_puts("\n\n\tBy T.Brugola\t\tOPZIONI non ammesse ....\n\n");
    return 1;
  }
  Clr_Scr();
  Help_File("qvn.hlp", " HELP ");
  return 0;
}
