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

// A text that begins with a number (std::stod: leading blanks skipped, the
// rest ignored, hexadecimal, inf and nan included) gives that radius and no
// file, so 2chains.json means radius 2; any other text, and a number out of
// range such as 1e400, names the file.
init_setting parse_init(const std::string& text);

}  // namespace cmdvelk

#endif
