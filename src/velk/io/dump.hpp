#ifndef VELK_IO_DUMP_HPP
#define VELK_IO_DUMP_HPP

#include <velk/io/map_var_context.hpp>

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace velk {
namespace io {

// The data context read from R-dump text: statements such as N <- 10,
// y <- c(1.5, 2, 3) or "x" <- structure(c(1, 2, 3, 4, 5, 6), .Dim = c(2, 3)).
// A variable without any real value is integer. A later statement of a name
// replaces an earlier one of the same type; a name written once as integer
// and once as real is held in both maps. Reading stops silently at the first
// text that is not a statement.
class dump : public map_var_context {
 public:
  // Reads the whole stream. Raises std::invalid_argument "data NAME ..." on
  // a malformed value; no context results then.
  explicit dump(std::istream& in);

  void validate_dims(const std::string& stage, const std::string& name,
                     const std::string& base_type,
                     const std::vector<std::size_t>& dims_declared)
      const override;
};

}  // namespace io
}  // namespace velk

#endif
