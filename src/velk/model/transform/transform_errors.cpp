// Failure routines of the constraining transforms and their readers.
#include <velk/math/err/throw_domain_error.hpp>
#include <velk/model/transform/lub_free.hpp>

#include <sstream>
#include <string>

namespace velk {
namespace math {
namespace internal {

void throw_lub_free_error(double y, int lb, int ub) {
  std::ostringstream interval;
  interval << ", but must be in the interval [" << lb << ", " << ub << "]";
  const std::string msg2 = interval.str();
  throw_domain_error("lub_free", "Bounded variable", y, "is ", msg2.c_str());
}

}  // namespace internal
}  // namespace math
}  // namespace velk
