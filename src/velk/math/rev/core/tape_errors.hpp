#ifndef VELK_MATH_REV_CORE_TAPE_ERRORS_HPP
#define VELK_MATH_REV_CORE_TAPE_ERRORS_HPP

#include <cstddef>

namespace velk {
namespace math {

// The messages of tape misuse, built out of line so that the checks on the
// recording path stay one compare and branch. Each raises std::logic_error.

// The tape was asked for while none exists.
[[noreturn]] void throw_no_tape();

// A node type needs a stricter alignment than the arena gives.
[[noreturn]] void throw_over_aligned_node(std::size_t size, std::size_t alignment);

}  // namespace math
}  // namespace velk

#endif
