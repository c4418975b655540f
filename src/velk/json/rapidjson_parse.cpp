/*
 * Instantiates the parser for json_data_handler here, so callers need only rapidjson_parse.hpp,
 * without RapidJSON's headers.
 */
#include <velk/json/rapidjson_parse_impl.hpp>

#include <velk/json/json_data_handler.hpp>

namespace velk {
namespace json {

template void rapidjson_parse<json_data_handler>(std::istream&,
                                                 json_data_handler&);

}  // namespace json
}  // namespace velk
