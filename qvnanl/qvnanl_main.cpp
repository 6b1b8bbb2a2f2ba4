/*
 * Runs the analyzer between platform start-up and shutdown, returning its exit status.
 */
#include "platform/platform.h"
#include "ports/ports.h"
#include "qvnanl/anl.h"

int main(int argc, char** argv) {
  ports::register_backends();
  platform::init_real();
  int rc = qvnanl_run(argc, argv);
  platform::shutdown();
  return rc;
}
