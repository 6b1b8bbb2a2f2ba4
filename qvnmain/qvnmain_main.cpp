/*
 * Registers the port backends, then runs qvnmain_run between platform start and shutdown.
 */
#include "platform/platform.h"
#include "ports/ports.h"
#include "qvnmain/main.h"

int main(int argc, char** argv) {
  ports::register_backends();
  platform::init_real();
  int rc = qvnmain_run(argc, argv);
  platform::shutdown();
  return rc;
}
