#ifndef VELK_MATH_ERR_ALLOCATION_ERROR_HPP
#define VELK_MATH_ERR_ALLOCATION_ERROR_HPP

#include <new>
#include <stdexcept>
#include <string>

namespace velk {
namespace math {

// A failed allocation that says in a sentence what it was for, raised where
// a setting or an input asks for more memory than there is. Still a
// std::bad_alloc, so code that treats exhausted memory apart keeps doing
// so. The text is held by a std::runtime_error, whose copies share it and
// cannot throw.
class allocation_error : public std::bad_alloc {
 public:
  explicit allocation_error(const std::string& message) : message_(message) {}
  const char* what() const noexcept override { return message_.what(); }

 private:
  std::runtime_error message_;
};

}  // namespace math
}  // namespace velk

#endif
