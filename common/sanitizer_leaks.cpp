// Sanitizer builds only: the leaks inside Debian's libraries that the suite cannot mend, one
// list for every program and test of the build (CMake links this file into each of them).
// Each entry names the library's own frame or file, never one of ours.

#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __lsan_default_suppressions() {
  // liquid-dsp 1.5 never frees the search state of its half-band design, which every
  // msresamp_rrrf_create runs: a few hundred bytes a demodulator. The library is built without
  // frame pointers, so its allocating frame is the only one a report shows.
  return "leak:qs1dsearch_create\n"
         // libdbus, which SDL opens for the desktop session while a graphics window is up,
         // keeps a buffer to the end of the program.
         "leak:libdbus-1.so\n";
}
// The count of suppressed leaks would otherwise be printed over the terminal at the end.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
