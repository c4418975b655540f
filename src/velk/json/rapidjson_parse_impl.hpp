#ifndef VELK_JSON_RAPIDJSON_PARSE_IMPL_HPP
#define VELK_JSON_RAPIDJSON_PARSE_IMPL_HPP

#include <velk/json/parse_error.hpp>
#include <velk/json/rapidjson_handler.hpp>
#include <velk/json/rapidjson_parse.hpp>
#include <velk/json/rapidjson_stream.hpp>
#include <velk/json/stream_text.hpp>

#include <rapidjson/encodings.h>
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <istream>
#include <string>

namespace velk {
namespace json {

// Strict JSON with UTF-8 validation of strings, correctly rounded decimal
// conversion, and the bare NaN, Inf and Infinity tokens (optionally signed)
// that Python's json module writes.
constexpr unsigned rapidjson_parse_flags = rapidjson::kParseValidateEncodingFlag
                                           | rapidjson::kParseFullPrecisionFlag
                                           | rapidjson::kParseNanAndInfFlag;
static_assert(rapidjson_parse_flags == 274, "JSON reader flags");

template <typename Handler>
void rapidjson_parse(std::istream& in, Handler& handler) {
  // Parsed from memory: the reader takes the input a character at a time,
  // which through the stream's own calls would cost most of the parse.
  rapidjson_stream stream(stream_text(in));
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>> reader;
  RapidJSONHandler<Handler> adapter(handler, stream);
  handler.start_text();
  const rapidjson::ParseResult result =
      reader.Parse<rapidjson_parse_flags>(stream, adapter);
  if (result.IsError())
    throw_parse_error(result.Code(), result.Offset(), adapter.error_text);
  // The reader takes a zero byte for the end of the input; whatever
  // follows one would be dropped unread.
  if (!stream.at_end())
    throw_parse_error(rapidjson::kParseErrorDocumentRootNotSingular,
                      stream.Tell(), std::string());
  handler.end_text();
}

}  // namespace json
}  // namespace velk

#endif
