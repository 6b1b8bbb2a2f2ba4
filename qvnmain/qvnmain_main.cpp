#include "platform/platform.h"
#include "qvnmain/main.h"

int main(int argc, char** argv) {
  platform::init_real();
  int rc = qvnmain_run(argc, argv);
  platform::shutdown();
  return rc;
}
