#include "platform/platform.h"
#include "ports/ports.h"
#include "qvnanl/anl.h"

#if defined(__SANITIZE_ADDRESS__)
// In sanitizer builds: libdbus, which SDL opens for the desktop session while the graphics
// window is up, keeps a buffer to the end of the program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
// The count of suppressed leaks would otherwise be printed over the terminal at the end.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) {
  ports::register_backends();
  platform::init_real();
  int rc = qvnanl_run(argc, argv);
  platform::shutdown();
  return rc;
}
