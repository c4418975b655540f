#ifndef VELK_CMDLINE_PARSE_INIT_HPP
#define VELK_CMDLINE_PARSE_INIT_HPP

#include <string>

namespace cmdvelk {

// What the text of `init` asks for: a radius for random initial values, or
// a file of initial values (and then the radius 2 for the parameters the
// file leaves out).
struct init_setting {
  double radius = 2;
  std::string file;
};

// A text that is a number as a whole (decimal or hexadecimal floating
// point, blanks around it allowed) is the radius, and no file is read; any
// other text names the file, as written, so 2chains.json reads that file.
// A number that is negative, infinite, NaN or beyond the range of double
// raises std::invalid_argument
//   Invalid init=<text>: a radius of random initial values must be a
//   finite number, zero or more.
// A number below the smallest double (1e-400) is the radius 0.
init_setting parse_init(const std::string& text);

}  // namespace cmdvelk

#endif
