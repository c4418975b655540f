#ifndef VELK_TESTS_SUPPORT_MALLOC_HOOK_HPP
#define VELK_TESTS_SUPPORT_MALLOC_HOOK_HPP

// Makes every malloc, calloc and realloc of the program call
// velk_test::on_malloc(), which the including file defines. Include it in
// the one file of a program of its own (a test in a solo/ folder).
//
// Without AddressSanitizer the three functions are replaced by ones that
// call glibc's own (__libc_malloc and the rest). AddressSanitizer owns
// malloc and would clash with such replacements, so under it the
// sanitizer's allocation hook calls on_malloc instead; it sees operator new
// and aligned allocations as well.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VELK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_TEST_ASAN 1
#endif
#endif

namespace velk_test {
void on_malloc();
}  // namespace velk_test

#ifdef VELK_TEST_ASAN

extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, std::size_t),
    void (*free_hook)(const volatile void*));

namespace velk_test {
namespace detail {
inline void malloc_hook(const volatile void* /*ptr*/, std::size_t /*size*/) { on_malloc(); }
inline void free_hook(const volatile void* /*ptr*/) {}
inline const int malloc_hook_installed =
    __sanitizer_install_malloc_and_free_hooks(malloc_hook, free_hook);
}  // namespace detail
}  // namespace velk_test

#else

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

extern "C" void* malloc(std::size_t n) {
  velk_test::on_malloc();
  return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
  velk_test::on_malloc();
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t n) {
  velk_test::on_malloc();
  return __libc_realloc(p, n);
}
extern "C" void free(void* p) { __libc_free(p); }

#endif

#endif
