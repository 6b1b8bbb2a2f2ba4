/*
 * Runs the configurator between platform setup and shutdown, returning its exit code.
 */
#include "platform/platform.h"
#include "tintset/tintset.h"

int main(int argc, char** argv) {
  platform::init_real();
  int rc = tintset_run(argc, argv);
  platform::shutdown();
  return rc;
}
