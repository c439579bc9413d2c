// Bytes the program holds on the heap right now, for tests that check that
// an operation frees what it replaces: the address sanitizer's own count in
// the sanitised build (its allocator does not report through malloc), the C
// library's count otherwise.
#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// Part of the sanitizer's run-time library (declared in its allocator
// interface header, which not every compiler ships).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#else
#include <malloc.h>
#endif

namespace testsupport {

inline size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace testsupport
