#ifndef VELK_JSON_RAPIDJSON_PARSE_HPP
#define VELK_JSON_RAPIDJSON_PARSE_HPP

#include <istream>

namespace velk {
namespace json {

// Parses the whole stream as one JSON document and sends its events to the
// handler: start_text, the document's events, then end_text when all of it
// parsed. The root must be an object or an array. A syntax error raises
// json_error whose message gives the offset and the error's text; an
// exception raised by the handler passes through unchanged.
// Instantiated for json_data_handler; other handlers include
// rapidjson_parse_impl.hpp.
template <typename Handler>
void rapidjson_parse(std::istream& in, Handler& handler);

}  // namespace json
}  // namespace velk

#endif
