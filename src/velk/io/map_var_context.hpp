#ifndef VELK_IO_MAP_VAR_CONTEXT_HPP
#define VELK_IO_MAP_VAR_CONTEXT_HPP

#include <velk/io/var_context.hpp>

#include <complex>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velk {
namespace io {

// The queries shared by the contexts that keep their variables in two
// ordered maps by name, one for real and one for integer values. An integer
// variable is also readable as real; a name held in both maps answers real
// queries from the real entry and integer queries from the integer entry.
// Derived forms fill the maps in their constructor and supply
// validate_dims.
class map_var_context : public var_context {
 public:
  bool contains_r(const std::string& name) const override;
  std::vector<double> vals_r(const std::string& name) const override;
  // Consecutive values are the real and imaginary parts of one number; a
  // variable with an odd number of values cannot be read as complex and
  // gives an empty list.
  std::vector<std::complex<double>> vals_c(
      const std::string& name) const override;
  std::vector<std::size_t> dims_r(const std::string& name) const override;
  bool contains_i(const std::string& name) const override;
  std::vector<int> vals_i(const std::string& name) const override;
  std::vector<std::size_t> dims_i(const std::string& name) const override;
  void names_r(std::vector<std::string>& names) const override;
  void names_i(std::vector<std::string>& names) const override;

 protected:
  using real_entry = std::pair<std::vector<double>, std::vector<std::size_t>>;
  using int_entry = std::pair<std::vector<int>, std::vector<std::size_t>>;

  map_var_context() = default;

  std::map<std::string, real_entry> vars_r;
  std::map<std::string, int_entry> vars_i;
  // Always empty: the answer for an absent name.
  std::vector<double> empty_vec_r;
  std::vector<int> empty_vec_i;
  std::vector<std::size_t> empty_vec_ui;
};

}  // namespace io
}  // namespace velk

#endif
