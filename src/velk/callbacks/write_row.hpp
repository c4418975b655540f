#ifndef VELK_CALLBACKS_WRITE_ROW_HPP
#define VELK_CALLBACKS_WRITE_ROW_HPP

#include <charconv>
#include <cstddef>
#include <cstring>
#include <ios>
#include <locale>
#include <ostream>
#include <string>
#include <system_error>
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

// True when the stream formats a double as "%.*g" at its precision in the
// classic locale: no fixed or scientific notation, sign, point or case
// flags, no field width.
inline bool formats_plain_general(const std::ostream& output) {
  const std::ios_base::fmtflags changed
      = std::ios_base::floatfield | std::ios_base::showpos
        | std::ios_base::showpoint | std::ios_base::uppercase;
  return (output.flags() & changed) == 0 && output.width() == 0
         && output.precision() >= 0 && output.precision() <= 40
         && output.getloc() == std::locale::classic();
}

// Writes the n values from `values` joined by `separator` and ended by a
// line end, each as `output << value` would format it. A row of draws can hold thousands of values, and the stream's own
// formatting (through printf) costs several times what to_chars does for
// the same "%.*g" characters, so values in the stream's plain format are
// formatted here, a buffer at a time; any other format goes through the
// stream. Does not flush.
inline void write_line(std::ostream& output, const double* values,
                       std::size_t n, const char* separator) {
  const std::size_t separator_size = std::char_traits<char>::length(separator);
  if (!formats_plain_general(output)) {
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) output << separator;
      output << values[i];
    }
    output << '\n';
    return;
  }
  const int precision = static_cast<int>(output.precision());
  // One value at precision 40 takes at most 40 digits, a sign, a point and
  // an exponent of five characters, or four leading zeros.
  constexpr std::size_t max_value = 64;
  char buffer[4096];
  std::size_t used = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (used + max_value + separator_size + 1 > sizeof(buffer)) {
      output.write(buffer, static_cast<std::streamsize>(used));
      used = 0;
    }
    const std::to_chars_result r
        = std::to_chars(buffer + used, buffer + used + max_value, values[i],
                        std::chars_format::general, precision);
    used = static_cast<std::size_t>(r.ptr - buffer);
    if (i + 1 < n) {
      std::memcpy(buffer + used, separator, separator_size);
      used += separator_size;
    }
  }
  buffer[used++] = '\n';
  output.write(buffer, static_cast<std::streamsize>(used));
}

// A row of values joined by ",", flushed.
inline void write_row(std::ostream& output, const std::vector<double>& row) {
  if (row.empty()) return;
  write_line(output, row.data(), row.size(), ",");
  output.flush();
}

}  // namespace internal
}  // namespace callbacks
}  // namespace velk

#endif
