#ifndef VELK_IO_SHOWN_TEXT_HPP
#define VELK_IO_SHOWN_TEXT_HPP

#include <cstddef>
#include <string>
#include <string_view>

namespace velk {
namespace io {

// Input text as an error message quotes it: cut after max_shown characters
// ("..." marks the cut), and bytes below 0x20 or 0x7f shown as \xNN, so
// that a NUL or a control byte in a file is seen and does not reach the
// terminal.
std::string shown_text(std::string_view text, std::size_t max_shown);

}  // namespace io
}  // namespace velk

#endif
