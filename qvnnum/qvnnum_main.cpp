/*
 * Runs the digit demo between platform start and shutdown.
 */
#include "platform/platform.h"
#include "qvnnum/num.h"

int main(int argc, char** argv) {
  platform::init_real();
  int rc = qvnnum_run(argc, argv);
  platform::shutdown();
  return rc;
}
