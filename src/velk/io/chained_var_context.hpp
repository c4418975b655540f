#ifndef VELK_IO_CHAINED_VAR_CONTEXT_HPP
#define VELK_IO_CHAINED_VAR_CONTEXT_HPP

#include <velk/io/var_context.hpp>

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

namespace velk {
namespace io {

// Answers from the first context and falls back to the second for names the
// first lacks, so that user-given initial values win over drawn ones.
// Borrows both contexts; they must outlive it.
class chained_var_context : public var_context {
 public:
  chained_var_context(const var_context& first, const var_context& second)
      : first_context(first), second_context(second) {}

  bool contains_r(const std::string& name) const override;
  std::vector<double> vals_r(const std::string& name) const override;
  std::vector<std::complex<double>> vals_c(
      const std::string& name) const override;
  std::vector<std::size_t> dims_r(const std::string& name) const override;
  bool contains_i(const std::string& name) const override;
  std::vector<int> vals_i(const std::string& name) const override;
  std::vector<std::size_t> dims_i(const std::string& name) const override;
  // The first context's names, then the second's; a name both hold is
  // listed twice.
  void names_r(std::vector<std::string>& names) const override;
  void names_i(std::vector<std::string>& names) const override;
  void validate_dims(const std::string& stage, const std::string& name,
                     const std::string& base_type,
                     const std::vector<std::size_t>& dims_declared)
      const override;

 private:
  const var_context& first_context;
  const var_context& second_context;
};

}  // namespace io
}  // namespace velk

#endif
