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
// and once as real is held in both maps. Reading stops at the first text
// that is not a statement (a comment, "=", ";", a stray token); stored files
// rely on that, so it is no error, but the context tells where it stopped.
class dump : public map_var_context {
 public:
  // Reads the whole stream. Raises std::invalid_argument "data NAME ..." on
  // a malformed value; no context results then.
  explicit dump(std::istream& in);

  // The 1-based line where reading stopped at text that is not a
  // statement, everything from there on left unread; 0 when the whole
  // input was read.
  std::size_t stop_line() const { return stop_line_; }
  // The text found there, to the end of its line, as
  // dump_reader::stop_text gives it; empty when the whole input was read.
  const std::string& stop_text() const { return stop_text_; }

  void validate_dims(const std::string& stage, const std::string& name,
                     const std::string& base_type,
                     const std::vector<std::size_t>& dims_declared)
      const override;

 private:
  std::size_t stop_line_ = 0;
  std::string stop_text_;
};

}  // namespace io
}  // namespace velk

#endif
