/*
 * Runs qvngen_run between platform setup and shutdown; its result becomes the exit code.
 */
#include "platform/platform.h"
#include "qvngen/gen.h"

int main(int argc, char** argv) {
  platform::init_real();
  int rc = qvngen_run(argc, argv);
  platform::shutdown();
  return rc;
}
