#ifndef VELK_CALLBACKS_WRITE_ROW_HPP
#define VELK_CALLBACKS_WRITE_ROW_HPP

#include <ostream>
#include <vector>

namespace velk {
namespace callbacks {
namespace internal {

// Writes the elements joined by "," and ends the line with a flush; an
// empty row writes nothing, not even the newline.
template <typename T>
void write_row(std::ostream& output, const std::vector<T>& row) {
  if (row.empty()) return;
  for (std::size_t i = 0; i + 1 < row.size(); ++i) output << row[i] << ',';
  output << row.back() << '\n';
  output.flush();
}

}  // namespace internal
}  // namespace callbacks
}  // namespace velk

#endif
