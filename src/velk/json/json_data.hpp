#ifndef VELK_JSON_JSON_DATA_HPP
#define VELK_JSON_JSON_DATA_HPP

#include <velk/io/var_context.hpp>
#include <velk/json/json_data_handler.hpp>

#include <complex>
#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace velk {
namespace json {

// The data context of one JSON document of named values, read whole by the
// constructor and immutable afterwards. Values are held first index
// fastest, except for members of arrays of tuples, whose values come
// element after element. An integer variable can be read as real.
class json_data : public velk::io::var_context {
 public:
  // Reads the document from the stream. A syntax or content error raises
  // json_error and no context is made. Top-level members named in
  // skipped_members are left out unread, as members whose names are no
  // variable names are: a file that carries a description beside its
  // data (the metric_type of a saved metric) can be read for the data.
  explicit json_data(std::istream& in,
                     std::vector<std::string> skipped_members = {});

  bool contains_r(const std::string& name) const override;
  std::vector<double> vals_r(const std::string& name) const override;
  // The last dimension, of size 2, read as real and imaginary parts.
  std::vector<std::complex<double>> vals_c(
      const std::string& name) const override;
  std::vector<std::size_t> dims_r(const std::string& name) const override;
  bool contains_i(const std::string& name) const override;
  std::vector<int> vals_i(const std::string& name) const override;
  std::vector<std::size_t> dims_i(const std::string& name) const override;
  // Real variables only, ascending by name.
  void names_r(std::vector<std::string>& names) const override;
  void names_i(std::vector<std::string>& names) const override;
  // Checks the dims first and the type last; a variable declared with a
  // zero size passes whatever the context holds for it.
  void validate_dims(const std::string& stage, const std::string& name,
                     const std::string& base_type,
                     const std::vector<std::size_t>& dims_declared)
      const override;

 private:
  vars_map_r vars_r;
  vars_map_i vars_i;
  std::vector<double> const empty_vec_r;
  std::vector<int> const empty_vec_i;
  std::vector<std::size_t> const empty_vec_ui;
};

}  // namespace json
}  // namespace velk

#endif
