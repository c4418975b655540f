#ifndef VELK_CMDLINE_FROM_STRING_HPP
#define VELK_CMDLINE_FROM_STRING_HPP

#include <string>

namespace cmdvelk {
namespace internal {

// Conversions of the text after '=' to a value. The numeric ones skip
// leading white space and read the longest numeric prefix, ignoring the
// rest ("5x" is 5); no number raises std::invalid_argument, a value outside
// the type's range std::out_of_range.
void from_string(const std::string& text, double& value);
void from_string(const std::string& text, int& value);
void from_string(const std::string& text, long long& value);
// Refuses a negative value and one of 2^32 or more rather than wrapping it.
void from_string(const std::string& text, unsigned int& value);
void from_string(const std::string& text, std::string& value);
// Exactly "true" or "1", "false" or "0"; anything else raises
// std::invalid_argument.
void from_string(const std::string& text, bool& value);

}  // namespace internal
}  // namespace cmdvelk

#endif
