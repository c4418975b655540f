#ifndef VELK_JSON_PARSE_ERROR_HPP
#define VELK_JSON_PARSE_ERROR_HPP

#include <cstddef>
#include <string>

namespace velk {
namespace json {

// The text for one of RapidJSON's parse error codes, in its numbering.
const char* parse_error_text(int code);

// Raises json_error with the three lines "Error in JSON parsing ",
// "at offset K: " and error_text, or the code's text when error_text is
// empty; each line ends with a line feed.
[[noreturn]] void throw_parse_error(int code, std::size_t offset,
                                    const std::string& error_text);

}  // namespace json
}  // namespace velk

#endif
