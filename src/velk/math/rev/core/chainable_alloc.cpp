#include <velk/math/rev/core/autodiff_stack.hpp>
#include <velk/math/rev/core/chainable_alloc.hpp>

namespace velk {
namespace math {

// A failed append throws out of the base constructor; the new-expression
// then releases the object's memory and nothing is registered.
chainable_alloc::chainable_alloc() { tape().heap_object_stack.push_back(this); }

}  // namespace math
}  // namespace velk
