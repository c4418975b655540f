#include <velk/cmdline/argument.hpp>

#include <utility>

namespace cmdvelk {

void argument::split_arg(const std::string& word, std::string& name,
                         std::string& value) {
  const std::size_t eq = word.find('=');
  std::string head = word.substr(0, eq);
  std::string tail =
      eq == std::string::npos ? std::string() : word.substr(eq + 1);
  // Assigned last, so that `name` or `value` may alias `word`.
  name = std::move(head);
  value = std::move(tail);
}

}  // namespace cmdvelk
