#pragma once

// Marks of order for ThreadSanitizer, where threads hand data over through locks it cannot see
// into (those of libraries not built with it): a release on an address orders everything the
// thread did before it ahead of everything another thread does after an acquire on the same
// address. They compile to nothing in other builds.
#if defined(__SANITIZE_THREAD__)
#define QUILLARINE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLARINE_THREAD_SANITIZER 1
#endif
#endif

#ifdef QUILLARINE_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace SanitizerMarks {

#ifdef QUILLARINE_THREAD_SANITIZER
inline void Release(void* address)
{
    __tsan_release(address);
}
inline void Acquire(void* address)
{
    __tsan_acquire(address);
}
#else
inline void Release(void*) {}
inline void Acquire(void*) {}
#endif

} // namespace SanitizerMarks
