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
