#pragma once
// Whether the heap is the C library's own: false under AddressSanitizer, whose allocator counts
// differently and ends the process when it runs out.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool PLAIN_HEAP = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool PLAIN_HEAP = false;
#else
inline constexpr bool PLAIN_HEAP = true;
#endif
#else
inline constexpr bool PLAIN_HEAP = true;
#endif
