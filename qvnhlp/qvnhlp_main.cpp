/*
 * Runs qvnhlp_run between platform setup and shutdown; a refused selector still reaches shutdown.
 */
#include "platform/platform.h"
#include "qvnhlp/hlp.h"

int main(int argc, char** argv) {
  platform::init_real();
  int rc = qvnhlp_run(argc, argv);
  platform::shutdown();
  return rc;
}
