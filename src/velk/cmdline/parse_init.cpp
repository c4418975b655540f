#include <velk/cmdline/parse_init.hpp>

#include <stdexcept>

namespace cmdvelk {

init_setting parse_init(const std::string& text) {
  init_setting setting;
  try {
    setting.radius = std::stod(text);
  } catch (const std::logic_error&) {
    setting.radius = 2;
    setting.file = text;
  }
  return setting;
}

}  // namespace cmdvelk
