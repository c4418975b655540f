/*
 * Declares the routines that reject an argument with a one-line text, one overload for each type
 * in which the offending value prints. No separator is added between msg1, y and msg2, so the
 * caller's pieces must bring their own spaces and punctuation.
 */
#ifndef VELK_MATH_ERR_INVALID_ARGUMENT_HPP
#define VELK_MATH_ERR_INVALID_ARGUMENT_HPP

namespace velk {
namespace math {

// Text: function, ": ", name, " ", msg1, y, msg2. Raises std::invalid_argument.
[[noreturn]] void invalid_argument(const char* function, const char* name,
                                   int y, const char* msg1,
                                   const char* msg2 = "");
[[noreturn]] void invalid_argument(const char* function, const char* name,
                                   long y, const char* msg1,
                                   const char* msg2 = "");
[[noreturn]] void invalid_argument(const char* function, const char* name,
                                   unsigned long y, const char* msg1,
                                   const char* msg2 = "");
// y is inserted as text, for failures described by words and not by a number.
[[noreturn]] void invalid_argument(const char* function, const char* name,
                                   const char* y, const char* msg1,
                                   const char* msg2 = "");

}  // namespace math
}  // namespace velk

#endif
