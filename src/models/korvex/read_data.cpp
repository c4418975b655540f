/*
 * Fetches named values from a context and hands them on only if their number equals the product of
 * the expected dims; otherwise an exception names the variable and both counts.
 */
#include <models/korvex/read_data.hpp>

#include <sstream>
#include <stdexcept>

namespace korvex_model_namespace {
namespace {

std::size_t product(const std::vector<std::size_t>& dims) {
  // Starting from 1 makes empty dims, those of a scalar, need one value. Dims {2, 3} need 6, and a
  // zero among them needs none.
  std::size_t n = 1;
  for (std::size_t d : dims) n *= d;
  return n;
}

[[noreturn]] void throw_value_count(const std::string& name, std::size_t given,
                                    std::size_t needed) {
  std::stringstream msg;
  msg << "variable " << name << " has " << given
      << " values, but its dims need " << needed;
  throw std::runtime_error(msg.str());
}

template <typename T>
std::vector<T> checked(std::vector<T> values, const std::string& name,
                       std::size_t needed) {
  // Too many values are refused as well as too few.
  if (values.size() != needed) throw_value_count(name, values.size(), needed);
  return values;
}

}  // namespace

int read_int_scalar(const velk::io::var_context& context,
                    const std::string& stage, const std::string& name) {
  context.validate_dims(stage, name, "int", std::vector<std::size_t>{});
  // The check for exactly one value is what makes element 0 valid to read.
  return checked(context.vals_i(name), name, 1)[0];
}

std::vector<int> read_flat_i(const velk::io::var_context& context,
                             const std::string& name,
                             const std::vector<std::size_t>& dims) {
  return checked(context.vals_i(name), name, product(dims));
}

std::vector<double> read_flat_r(const velk::io::var_context& context,
                                const std::string& name,
                                const std::vector<std::size_t>& dims) {
  return checked(context.vals_r(name), name, product(dims));
}

}  // namespace korvex_model_namespace
