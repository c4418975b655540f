#ifndef VELK_TESTS_SUPPORT_REPLACED_NEW_HPP
#define VELK_TESTS_SUPPORT_REPLACED_NEW_HPP

// Replaces the global operator new (plain and array, throwing and nothrow)
// by one that calls velk_test::allocate(), which the including file
// defines and which returns memory from malloc or throws, and operator
// delete by free. Include it in the one file of a program of its own (a
// test in a solo/ folder).

#include <cstddef>
#include <cstdlib>
#include <new>

namespace velk_test {
void* allocate(std::size_t n);
}  // namespace velk_test

void* operator new(std::size_t n) { return velk_test::allocate(n); }
void* operator new[](std::size_t n) { return velk_test::allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return velk_test::allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return velk_test::allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

#endif
