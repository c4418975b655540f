/*
 * Turns parallel lists of names, values and dims into entries of the real map, vars_r. The
 * constructor works in two passes: the first sizes the variables and checks their total against
 * the values given, the second cuts the flat list into slices. No value is read before the sizes
 * are known to fit.
 */
#include <velk/io/array_var_context.hpp>

#include <velk/math/err/check_less_or_equal.hpp>

#include <limits>
#include <sstream>
#include <stdexcept>

namespace velk {
namespace io {
namespace {

constexpr std::size_t max_count = std::numeric_limits<std::size_t>::max();

[[noreturn]] void throw_unpaired_names(std::size_t names, std::size_t dims) {
  std::stringstream msg;
  msg << "validate_dims: array_var_context has " << names << " names but "
      << dims << " dims entries; each name needs one dims entry";
  throw std::domain_error(msg.str());
}

[[noreturn]] void throw_count_overflow(const std::string& name) {
  std::stringstream msg;
  msg << "validate_dims: array_var_context needs more than " << max_count
      << " values, counting up to variable " << name;
  throw std::domain_error(msg.str());
}

// The number of values of an array with these dims, or false when it does
// not fit in 64 bits. Any zero extent makes the array empty, whatever the
// other extents are.
bool value_count(const std::vector<std::size_t>& dims, std::size_t& count) {
  for (const std::size_t d : dims)
    if (d == 0) {
      count = 0;
      return true;
    }
  count = 1;
  for (const std::size_t d : dims) {
    // The test comes before the multiplication, which could wrap; d is not zero here, as a zero
    // has returned above. An empty dims list leaves count at 1, a scalar.
    if (count > max_count / d) return false;
    count *= d;
  }
  return true;
}

}  // namespace

array_var_context::array_var_context(
    const std::vector<std::string>& names, const std::vector<double>& values,
    const std::vector<std::vector<std::size_t>>& dims) {
  // More dims than names fails here, so the test below is left with the case of fewer.
  math::check_less_or_equal("validate_dims", "array_var_context", dims.size(),
                            names.size());
  if (names.size() != dims.size())
    throw_unpaired_names(names.size(), dims.size());
  std::vector<std::size_t> counts(dims.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < dims.size(); ++i) {
    // Comparing with the room left, max_count - total, keeps the running sum from wrapping.
    if (!value_count(dims[i], counts[i]) || counts[i] > max_count - total)
      throw_count_overflow(names[i]);
    total += counts[i];
  }
  math::check_less_or_equal("validate_dims", "array_var_context", total,
                            values.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto begin = values.begin() + offset;
    offset += counts[i];
    // The offset has already moved, so a repeated name still uses up its values: names a, a, b
    // with counts 2, 1, 3 give b the values from index 3.
    if (vars_r.find(names[i]) != vars_r.end()) continue;
    vars_r.emplace(names[i],
                   real_entry(std::vector<double>(begin, begin + counts[i]),
                              dims[i]));
  }
}

void array_var_context::validate_dims(
    const std::string& stage, const std::string& name,
    const std::string& base_type,
    const std::vector<std::size_t>& dims_declared) const {
  for (const std::size_t d : dims_declared)
    if (d == 0) return;
  velk::io::validate_dims(*this, stage, name, base_type, dims_declared);
}

}  // namespace io
}  // namespace velk
