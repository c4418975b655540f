/*
 * Every query here ignores the name it is given and answers false or a fresh empty list. The
 * dimension check is handed to the shared function, which asks this object back through contains_i
 * or contains_r and so throws before comparing any sizes.
 */
#include <velk/io/empty_var_context.hpp>

namespace velk {
namespace io {

bool empty_var_context::contains_r(const std::string&) const { return false; }

std::vector<double> empty_var_context::vals_r(const std::string&) const {
  return {};
}

std::vector<std::complex<double>> empty_var_context::vals_c(
    const std::string&) const {
  return {};
}

std::vector<std::size_t> empty_var_context::dims_r(const std::string&) const {
  return {};
}

bool empty_var_context::contains_i(const std::string&) const { return false; }

std::vector<int> empty_var_context::vals_i(const std::string&) const {
  return {};
}

std::vector<std::size_t> empty_var_context::dims_i(const std::string&) const {
  return {};
}

// Clearing matters because the caller's vector may still hold names from an earlier use.
void empty_var_context::names_r(std::vector<std::string>& names) const {
  names.clear();
}

void empty_var_context::names_i(std::vector<std::string>& names) const {
  names.clear();
}

void empty_var_context::validate_dims(
    const std::string& stage, const std::string& name,
    const std::string& base_type,
    const std::vector<std::size_t>& dims_declared) const {
  // The qualified name is needed: inside the class, plain validate_dims finds this member instead
  // of the free function.
  velk::io::validate_dims(*this, stage, name, base_type, dims_declared);
}

}  // namespace io
}  // namespace velk
