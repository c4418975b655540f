#ifndef VELK_IO_ARRAY_VAR_CONTEXT_HPP
#define VELK_IO_ARRAY_VAR_CONTEXT_HPP

#include <velk/io/map_var_context.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace velk {
namespace io {

// Real variables given in memory as parallel lists: names[i] has dims[i] and
// takes the next product-of-dims values from the flat list, in order. The
// first occurrence of a name wins; values past the last variable are
// ignored. Owns copies of everything it is given.
class array_var_context : public map_var_context {
 public:
  // Raises std::domain_error when names and dims do not pair up one to one,
  // when a value count overflows 64 bits, or when too few values are given.
  array_var_context(const std::vector<std::string>& names,
                    const std::vector<double>& values,
                    const std::vector<std::vector<std::size_t>>& dims);

  // A declared variable of size zero needs no entry and always passes.
  void validate_dims(const std::string& stage, const std::string& name,
                     const std::string& base_type,
                     const std::vector<std::size_t>& dims_declared)
      const override;
};

}  // namespace io
}  // namespace velk

#endif
