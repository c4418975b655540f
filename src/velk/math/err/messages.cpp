// Failure routines of the argument checks. Every text is composed in a
// default-constructed string stream, so values print as %g with precision 6.
#include <velk/math/err/bound_error.hpp>
#include <velk/math/err/check_bounded.hpp>
#include <velk/math/err/check_matching_dims.hpp>
#include <velk/math/err/check_positive.hpp>
#include <velk/math/err/check_size_match.hpp>
#include <velk/math/err/element_error.hpp>
#include <velk/math/err/elementwise_error.hpp>
#include <velk/math/err/invalid_argument.hpp>
#include <velk/math/err/out_of_range.hpp>
#include <velk/math/err/throw_domain_error.hpp>
#include <velk/math/err/validate_non_negative_index.hpp>

#include <sstream>
#include <stdexcept>
#include <string>

namespace velk {
namespace math {
namespace {

// Common end of the value checks: the template arguments choose the exception and how y prints.
// With "is " and ", but must be positive!" around -1.5, the text is "f: x is -1.5, but must be
// positive!".
template <typename Exception, typename T>
[[noreturn]] void raise(const char* function, const char* name, const T& y,
                        const char* msg1, const char* msg2) {
  std::ostringstream msg;
  // A space follows name but none follows msg1, so msg1 has to end in one where the value needs
  // it.
  msg << function << ": " << name << " " << msg1 << y << msg2;
  // The exception keeps its own copy of the text, so callers may pass pointers into local strings
  // that unwinding destroys.
  throw Exception(msg.str());
}

// Turns a 0-based index into a 1-based label: "x" and 0 give "x[1]".
std::string indexed(const char* name, std::size_t i) {
  std::ostringstream label;
  label << name << "[" << i + 1 << "]";
  return label.str();
}

template <typename T>
[[noreturn]] void raise_bound(const char* function, const char* name,
                              const T& y, const char* relation, double bound) {
  // std::to_string formats the bound with six fixed decimals, unlike the streamed y: a bound of 3
  // prints as 3.000000, and one of 1e-8 as 0.000000.
  const std::string rest = relation + std::to_string(bound);
  raise<std::domain_error>(function, name, y, "is ", rest.c_str());
}

template <typename T>
[[noreturn]] void raise_must_be(const char* function, const char* name,
                                const T& y, const char* must_be) {
  // The first operand must be a std::string, since two plain character pointers cannot be added.
  const std::string rest = std::string(", but must be ") + must_be + "!";
  raise<std::domain_error>(function, name, y, "is ", rest.c_str());
}

template <typename T>
[[noreturn]] void raise_interval(const char* function, const char* name,
                                 const T& y, long low, long high) {
  // The bounds are streamed as long, so they show no decimals, while y keeps its own type.
  std::ostringstream rest;
  rest << ", but must be in the interval [" << low << ", " << high << "]";
  raise<std::domain_error>(function, name, y, "is ", rest.str().c_str());
}

// Does not go through raise, as two values of independent types have to be printed. For sizes 2
// and 3 the text is "f: rows of S (2) and columns of S (3) must match in size".
template <typename I, typename J>
[[noreturn]] void raise_size(const char* function, const char* expr_i,
                             const char* name_i, I i, const char* expr_j,
                             const char* name_j, J j) {
  std::ostringstream msg;
  msg << function << ": " << expr_i << name_i << " (" << i << ") and "
      << expr_j << name_j << " (" << j << ") must match in size";
  throw std::invalid_argument(msg.str());
}

}  // namespace

void throw_domain_error(const char* function, const char* name, double y,
                        const char* msg1, const char* msg2) {
  raise<std::domain_error>(function, name, y, msg1, msg2);
}
void throw_domain_error(const char* function, const char* name, int y,
                        const char* msg1, const char* msg2) {
  raise<std::domain_error>(function, name, y, msg1, msg2);
}
void throw_domain_error(const char* function, const char* name,
                        unsigned long y, const char* msg1, const char* msg2) {
  raise<std::domain_error>(function, name, y, msg1, msg2);
}
// T becomes a character pointer here and prints as text; it must point to a terminated string.
void throw_domain_error(const char* function, const char* name, const char* y,
                        const char* msg1, const char* msg2) {
  raise<std::domain_error>(function, name, y, msg1, msg2);
}

// The four overloads differ only in the type of y, which raise deduces, so each value prints
// without a conversion.
void invalid_argument(const char* function, const char* name, int y,
                      const char* msg1, const char* msg2) {
  raise<std::invalid_argument>(function, name, y, msg1, msg2);
}
void invalid_argument(const char* function, const char* name, long y,
                      const char* msg1, const char* msg2) {
  raise<std::invalid_argument>(function, name, y, msg1, msg2);
}
void invalid_argument(const char* function, const char* name, unsigned long y,
                      const char* msg1, const char* msg2) {
  raise<std::invalid_argument>(function, name, y, msg1, msg2);
}
void invalid_argument(const char* function, const char* name, const char* y,
                      const char* msg1, const char* msg2) {
  raise<std::invalid_argument>(function, name, y, msg1, msg2);
}

// index is already 1-based and prints unchanged. For max 3 and index 5 the text ends "index 5 out
// of range; expecting index to be between 1 and 3".
void out_of_range(const char* function, int max, int index, const char* msg1,
                  const char* msg2) {
  std::ostringstream msg;
  msg << function << ": accessing element out of range. "
      << "index " << index << " out of range; ";
  // With max 0 there is no valid index, and a range of 1 to 0 would mislead.
  if (max != 0)
    msg << "expecting index to be between " << 1 << " and " << max;
  else
    msg << "container is empty and cannot be indexed";
  // Both pieces follow the sentence without a separator.
  msg << msg1 << msg2;
  throw std::out_of_range(msg.str());
}

namespace internal {

void throw_domain_error_at(const char* function, const char* name, double y,
                           std::size_t i, const char* msg1, const char* msg2) {
  // The temporary label lives until the end of this full expression, long enough for raise to copy
  // its characters into the message.
  raise<std::domain_error>(function, indexed(name, i).c_str(), y, msg1, msg2);
}

// Labels matrix elements and the outer two levels of nested arrays; indices 0 and 2 of "x" give
// "x[1, 3]".
std::string make_iter_name(const char* name, std::size_t i, std::size_t j) {
  std::ostringstream label;
  label << name << "[" << i + 1 << ", " << j + 1 << "]";
  return label.str();
}

// One overload per printed type; the bound is a double in all of them, so an integer limit also
// shows decimals.
void throw_bound_error(const char* function, const char* name, double y,
                       const char* relation, double bound) {
  raise_bound(function, name, y, relation, bound);
}
// An int y prints in full here; as a double it would be cut to six significant digits.
void throw_bound_error(const char* function, const char* name, int y,
                       const char* relation, double bound) {
  raise_bound(function, name, y, relation, bound);
}
void throw_bound_error(const char* function, const char* name, long y,
                       const char* relation, double bound) {
  raise_bound(function, name, y, relation, bound);
}
void throw_bound_error(const char* function, const char* name,
                       unsigned long y, const char* relation, double bound) {
  raise_bound(function, name, y, relation, bound);
}

void throw_nested_bound_error(const char* function, const char* name,
                              std::size_t j, std::size_t k, std::size_t m,
                              double y, const char* relation, double bound) {
  // The label is built in two steps: j = 0, k = 1, m = 2 give first "x[1, 2]" and then "x[1,
  // 2][3]".
  const std::string outer = make_iter_name(name, j, k);
  raise_bound(function, indexed(outer.c_str(), m).c_str(), y, relation,
              bound);
}

void throw_must_be(const char* function, const char* name, double y,
                   const char* must_be) {
  raise_must_be(function, name, y, must_be);
}
// Reached from the int form of check_positive, so that large values are not rounded in print.
void throw_must_be(const char* function, const char* name, int y,
                   const char* must_be) {
  raise_must_be(function, name, y, must_be);
}
void throw_must_be_at(const char* function, const char* name, std::size_t i,
                      double y, const char* must_be) {
  raise_must_be(function, indexed(name, i).c_str(), y, must_be);
}
// r and c are 0-based row and column; make_iter_name adds one to each.
void throw_must_be_at(const char* function, const char* name, std::size_t r,
                      std::size_t c, double y, const char* must_be) {
  raise_must_be(function, make_iter_name(name, r, c).c_str(), y, must_be);
}

// Takes y as a double, so a NaN that failed the interval test can still be shown.
void throw_interval_error(const char* function, const char* name, double y,
                          long low, long high) {
  raise_interval(function, name, y, low, high);
}
void throw_interval_error(const char* function, const char* name, int y,
                          long low, long high) {
  raise_interval(function, name, y, low, high);
}

void throw_nonpositive_size(const char* function, const char* name,
                            const char* expr, int size) {
  std::ostringstream msg;
  // For an empty matrix checked by its rows: "f: S must have a positive size, but is 0; dimension
  // size expression = rows".
  msg << function << ": " << name << " "
      << "must have a positive size, but is " << size
      << "; dimension size expression = " << expr;
  throw std::invalid_argument(msg.str());
}

// The four signedness pairs share raise_size, whose template parameters preserve the type of each
// size.
void throw_size_mismatch(const char* function, const char* expr_i,
                         const char* name_i, long long i, const char* expr_j,
                         const char* name_j, long long j) {
  raise_size(function, expr_i, name_i, i, expr_j, name_j, j);
}
void throw_size_mismatch(const char* function, const char* expr_i,
                         const char* name_i, unsigned long long i,
                         const char* expr_j, const char* name_j, long long j) {
  raise_size(function, expr_i, name_i, i, expr_j, name_j, j);
}
void throw_size_mismatch(const char* function, const char* expr_i,
                         const char* name_i, long long i, const char* expr_j,
                         const char* name_j, unsigned long long j) {
  raise_size(function, expr_i, name_i, i, expr_j, name_j, j);
}
void throw_size_mismatch(const char* function, const char* expr_i,
                         const char* name_i, unsigned long long i,
                         const char* expr_j, const char* name_j,
                         unsigned long long j) {
  raise_size(function, expr_i, name_i, i, expr_j, name_j, j);
}

void throw_dims_mismatch(const char* function, const char* name1, long rows1,
                         long cols1, const char* name2, long rows2,
                         long cols2) {
  std::ostringstream msg;
  // Shapes print as (rows, columns), for example "f: A (2, 3) and B (3, 2) must match in size".
  msg << function << ": " << name1 << " "
      << "(" << rows1 << ", " << cols1 << ") and " << name2 << " (" << rows2
      << ", " << cols2 << ") must match in size";
  throw std::invalid_argument(msg.str());
}

// Takes no function name, so the text starts with the sentence itself and identifies the place by
// variable and expression alone.
void throw_negative_dimension(const char* var_name, const char* expr,
                              int value) {
  std::ostringstream msg;
  msg << "Found negative dimension size in variable declaration"
      << "; variable=" << var_name << "; dimension size expression=" << expr
      << "; expression value=" << value;
  throw std::invalid_argument(msg.str());
}

}  // namespace internal
}  // namespace math
}  // namespace velk
