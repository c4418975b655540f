#ifndef VELK_MATH_REV_CORE_CHAINABLE_OBJECT_HPP
#define VELK_MATH_REV_CORE_CHAINABLE_OBJECT_HPP

#include <velk/math/rev/core/chainable_alloc.hpp>

#include <utility>

namespace velk {
namespace math {

// Parks an object (a vector moved in) until the next tape reset, so that
// reverse rules can read its heap storage after the caller's copy is gone.
template <typename T>
class chainable_object : public chainable_alloc {
 public:
  explicit chainable_object(T&& obj) : obj_(std::move(obj)) {}
  T& get() { return obj_; }

 private:
  T obj_;
};

// Moves obj into a new chainable_object and returns the parked object.
template <typename T>
inline T& make_chainable_ptr(T&& obj) {
  return (new chainable_object<T>(std::move(obj)))->get();
}

}  // namespace math
}  // namespace velk

#endif
