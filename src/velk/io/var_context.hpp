#ifndef VELK_IO_VAR_CONTEXT_HPP
#define VELK_IO_VAR_CONTEXT_HPP

#include <complex>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace velk {
namespace io {

// A read-only store of named real and integer variables. Values are held
// flat in column-major order (first index fastest). Every query returns a
// copy; an absent name gives false or an empty list.
class var_context {
 public:
  virtual ~var_context() {}

  virtual bool contains_r(const std::string& name) const = 0;
  virtual std::vector<double> vals_r(const std::string& name) const = 0;
  virtual std::vector<std::complex<double>> vals_c(
      const std::string& name) const = 0;
  virtual std::vector<std::size_t> dims_r(const std::string& name) const = 0;
  virtual bool contains_i(const std::string& name) const = 0;
  virtual std::vector<int> vals_i(const std::string& name) const = 0;
  virtual std::vector<std::size_t> dims_i(const std::string& name) const = 0;
  virtual void names_r(std::vector<std::string>& names) const = 0;
  virtual void names_i(std::vector<std::string>& names) const = 0;
  // Raises std::runtime_error when the variable is missing or its dims
  // differ from the declared ones. base_type "int" asks for an integer.
  virtual void validate_dims(const std::string& stage, const std::string& name,
                             const std::string& base_type,
                             const std::vector<std::size_t>& dims_declared)
      const = 0;

  // Appends the dims as "(d1,d2,...)"; no dims give "()".
  void dims_msg(std::stringstream& msg,
                const std::vector<std::size_t>& dims) const {
    msg << '(';
    for (std::size_t i = 0; i < dims.size(); ++i) {
      if (i > 0) msg << ',';
      msg << dims[i];
    }
    msg << ')';
  }
};

// The shared dimension check of the data contexts; see var_context.
void validate_dims(const var_context& context, const std::string& stage,
                   const std::string& name, const std::string& base_type,
                   const std::vector<std::size_t>& dims_declared);

}  // namespace io
}  // namespace velk

#endif
