#ifndef VELK_IO_EMPTY_VAR_CONTEXT_HPP
#define VELK_IO_EMPTY_VAR_CONTEXT_HPP

#include <velk/io/var_context.hpp>

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

namespace velk {
namespace io {

// The context that holds no variable: the data or initial values when no
// file is named. Every lookup misses, so validate_dims always fails, even
// for a declared size of zero.
class empty_var_context : public var_context {
 public:
  empty_var_context() = default;

  bool contains_r(const std::string& name) const override;
  std::vector<double> vals_r(const std::string& name) const override;
  std::vector<std::complex<double>> vals_c(
      const std::string& name) const override;
  std::vector<std::size_t> dims_r(const std::string& name) const override;
  bool contains_i(const std::string& name) const override;
  std::vector<int> vals_i(const std::string& name) const override;
  std::vector<std::size_t> dims_i(const std::string& name) const override;
  void names_r(std::vector<std::string>& names) const override;
  void names_i(std::vector<std::string>& names) const override;
  void validate_dims(const std::string& stage, const std::string& name,
                     const std::string& base_type,
                     const std::vector<std::size_t>& dims_declared)
      const override;
};

}  // namespace io
}  // namespace velk

#endif
