/*
 * Presents two contexts as one by asking them at each call, with nothing copied in advance, so
 * later changes to either show through. A name counts as held when either context has it. A value
 * lookup that neither can answer goes to the second, which thus decides what a missing name
 * yields.
 */
#include <velk/io/chained_var_context.hpp>

namespace velk {
namespace io {

bool chained_var_context::contains_r(const std::string& name) const {
  return first_context.contains_r(name) || second_context.contains_r(name);
}

std::vector<double> chained_var_context::vals_r(
    const std::string& name) const {
  return first_context.contains_r(name) ? first_context.vals_r(name)
                                        : second_context.vals_r(name);
}

std::vector<std::complex<double>> chained_var_context::vals_c(
    const std::string& name) const {
  // Complex values have no test of their own: the real one, contains_r, picks the context.
  return first_context.contains_r(name) ? first_context.vals_c(name)
                                        : second_context.vals_c(name);
}

std::vector<std::size_t> chained_var_context::dims_r(
    const std::string& name) const {
  return first_context.contains_r(name) ? first_context.dims_r(name)
                                        : second_context.dims_r(name);
}

bool chained_var_context::contains_i(const std::string& name) const {
  return first_context.contains_i(name) || second_context.contains_i(name);
}

std::vector<int> chained_var_context::vals_i(const std::string& name) const {
  // The integer test picks here, so a name the first context lacks as integer is taken from the
  // second even if the first holds it as real.
  return first_context.contains_i(name) ? first_context.vals_i(name)
                                        : second_context.vals_i(name);
}

std::vector<std::size_t> chained_var_context::dims_i(
    const std::string& name) const {
  return first_context.contains_r(name) ? first_context.dims_i(name)
                                        : second_context.dims_i(name);
}

void chained_var_context::names_r(std::vector<std::string>& names) const {
  first_context.names_r(names);
  // A separate list keeps the first context's names in place even if the second call replaces the
  // content of its vector.
  std::vector<std::string> more;
  second_context.names_r(more);
  names.insert(names.end(), more.begin(), more.end());
}

void chained_var_context::names_i(std::vector<std::string>& names) const {
  first_context.names_i(names);
  std::vector<std::string> more;
  second_context.names_i(more);
  names.insert(names.end(), more.begin(), more.end());
}

void chained_var_context::validate_dims(
    const std::string& stage, const std::string& name,
    const std::string& base_type,
    const std::vector<std::size_t>& dims_declared) const {
  // Passing *this makes the lookups of the check go through both contexts.
  velk::io::validate_dims(*this, stage, name, base_type, dims_declared);
}

}  // namespace io
}  // namespace velk
