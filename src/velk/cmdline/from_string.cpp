/*
 * Converts argument text to a value, the type of the target choosing the overload. The numeric
 * overloads pass on the exceptions of the standard conversions they call, and a conversion that
 * throws leaves the target as it was.
 */
#include <velk/cmdline/from_string.hpp>

#include <limits>
#include <stdexcept>

namespace cmdvelk {
namespace internal {

void from_string(const std::string& text, double& value) {
  value = std::stod(text);
}

void from_string(const std::string& text, int& value) {
  value = std::stoi(text);
}

void from_string(const std::string& text, long long& value) {
  value = std::stoll(text);
}

void from_string(const std::string& text, unsigned int& value) {
  // Read signed and wide, so that "-1" or 2^32 + 1 is refused instead of
  // wrapping to 4294967295 or 1.
  const long long wide = std::stoll(text);
  // 4294967295 is still accepted and 4294967296 is not; after this test the narrowing cast cannot
  // change the value.
  if (wide < 0 || wide > std::numeric_limits<unsigned int>::max())
    throw std::out_of_range("stoul");
  value = static_cast<unsigned int>(wide);
}

void from_string(const std::string& text, std::string& value) { value = text; }

void from_string(const std::string& text, bool& value) {
  if (text == "true" || text == "1")
    value = true;
  else if (text == "false" || text == "0")
    value = false;
  else
    throw std::invalid_argument("invalid boolean value " + text);
}

}  // namespace internal
}  // namespace cmdvelk
