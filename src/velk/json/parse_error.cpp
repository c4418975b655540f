/*
 * Turns a parse failure, given as a code and an offset, into a json_error; a non-empty text from
 * the caller replaces the code's own, so the adapter's refusals keep their specific reason.
 */
#include <velk/json/parse_error.hpp>

#include <velk/json/json_error.hpp>

#include <sstream>

namespace velk {
namespace json {

const char* parse_error_text(int code) {
  switch (code) {
    case 1: return "The document is empty.";
    // Also used by rapidjson_parse when a zero byte ended the reading before the end of the text.
    case 2: return "The document root must not be followed by other values.";
    case 3: return "Invalid value.";
    case 4: return "Missing a name for object member.";
    case 5: return "Missing a colon after a name of object member.";
    case 6: return "Missing a comma or '}' after an object member.";
    case 7:
      return "Missing a comma or ']' after an array element or found a zero "
             "padded number.";
    case 8: return "Incorrect hex digit after \\u escape in string.";
    case 9: return "The surrogate pair in string is invalid.";
    case 10: return "Invalid escape character in string.";
    case 11: return "Missing a closing quotation mark in string.";
    case 12: return "Invalid encoding in string.";
    case 13: return "Number too big to be stored in double.";
    case 14: return "Missing fraction part in number.";
    case 15: return "Missing exponent in number.";
    // A callback returned false; the adapter's error_text normally takes this text's place.
    case 16: return "Terminate parsing due to Handler error.";
    case 17: return "Unspecific syntax error.";
    default: return "Unknown error.";
  }
}

// Code 3 at offset 5 with an empty error_text gives "Error in JSON parsing ", "at offset 5: " and
// "Invalid value.", each on its own line.
void throw_parse_error(int code, std::size_t offset,
                       const std::string& error_text) {
  std::stringstream msg;
  msg << "Error in JSON parsing \n"
      << "at offset " << offset << ": \n"
      << (error_text.empty() ? std::string(parse_error_text(code))
                             : error_text)
      << '\n';
  throw json_error(msg.str());
}

}  // namespace json
}  // namespace velk
