#ifndef VELK_LANG_RETHROW_LOCATED_HPP
#define VELK_LANG_RETHROW_LOCATED_HPP

#include <velk/lang/located_exception.hpp>

#include <exception>
#include <string>

namespace velk {
namespace lang {

// Throws a new exception whose text is "Exception: ", e.what() and location,
// keeping e's standard type: the first of bad_alloc, bad_cast,
// bad_exception, bad_typeid, domain_error, invalid_argument, length_error,
// out_of_range, logic_error, overflow_error, range_error, underflow_error and
// runtime_error that e is (or derives from). The four types without a text
// of their own, and anything outside the list, come back as
// located_exception. Never returns.
[[noreturn]] void rethrow_located(const std::exception& e,
                                  std::string location);

}  // namespace lang
}  // namespace velk

#endif
