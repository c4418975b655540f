#ifndef VELK_MATH_REV_CORE_CHAINABLE_ALLOC_HPP
#define VELK_MATH_REV_CORE_CHAINABLE_ALLOC_HPP

namespace velk {
namespace math {

// Base of heap objects (made with new) that must live until the next tape
// reset, whole or nested, and are deleted by it. Construction registers the
// object on heap_object_stack; the tape owns it from then on.
class chainable_alloc {
 public:
  chainable_alloc();
  virtual ~chainable_alloc() = default;
  chainable_alloc(const chainable_alloc&) = delete;
  chainable_alloc& operator=(const chainable_alloc&) = delete;
};

}  // namespace math
}  // namespace velk

#endif
