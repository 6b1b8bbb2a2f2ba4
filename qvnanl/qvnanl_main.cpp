#include "platform/platform.h"
#include "qvnanl/anl.h"

int main(int argc, char** argv) {
  platform::init_real();
  int rc = qvnanl_run(argc, argv);
  platform::shutdown();
  return rc;
}
