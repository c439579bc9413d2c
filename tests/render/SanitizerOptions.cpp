// Sanitizer defaults for the tests that run the real OpenGL driver.
//
// The driver (Mesa, with LLVM) gives its threads dynamic thread-local
// storage. The sanitizer runtime of this compiler takes any such block that
// starts 16 bytes past a page boundary for one with an old glibc header,
// reads a size from the bytes before it, and its leak checker then crashes
// at exit scanning that made-up range ("Tracer caught signal 11"). Whether
// a block lands there depends only on the heap's layout. Not following the
// driver's dynamic thread-local storage avoids that; the driver's own
// allocations are suppressed from the leak report anyway (tests/lsan.supp).
// The environment (ASAN_OPTIONS) still overrides these defaults.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
