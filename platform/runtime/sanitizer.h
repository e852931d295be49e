// Whether this build runs under AddressSanitizer: gcc says so with __SANITIZE_ADDRESS__,
// clang (the sanitizer build's compiler) with __has_feature. QV_ADDRESS_SANITIZER is 1 then.
// Internal header, included only from: platform/ tests/
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(QV_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace qv {

// While one lives, what this thread allocates is not reported as leaked: for a call into a
// library that keeps memory it never frees, which we cannot mend. (Suppressing by the
// library's name would not do: its code has no frame pointers, so the allocation's stack
// ends inside the library and names no caller.) Nothing in a build without the sanitizer.
class LibraryLeaksIgnored {
 public:
#if defined(QV_ADDRESS_SANITIZER)
  LibraryLeaksIgnored() { __lsan_disable(); }
  ~LibraryLeaksIgnored() { __lsan_enable(); }
#else
  LibraryLeaksIgnored() = default;
#endif
  LibraryLeaksIgnored(const LibraryLeaksIgnored&) = delete;
  LibraryLeaksIgnored& operator=(const LibraryLeaksIgnored&) = delete;
};

}  // namespace qv
