#ifndef VELK_CMDLINE_ESCAPE_CONTROL_HPP
#define VELK_CMDLINE_ESCAPE_CONTROL_HPP

#include <string>

namespace cmdvelk {

// The text with its control characters made visible, so that a value
// written into a comment line (a file name holding a line end) cannot end
// the line: a line end becomes the two characters \n, a carriage return
// \r, a tab \t, and every other byte below 0x20 and 0x7f becomes \x and
// two lowercase hexadecimal digits. Everything else, backslashes and
// UTF-8 included, is kept.
std::string escape_control(const std::string& text);

}  // namespace cmdvelk

#endif
