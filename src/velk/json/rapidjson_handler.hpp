#ifndef VELK_JSON_RAPIDJSON_HANDLER_HPP
#define VELK_JSON_RAPIDJSON_HANDLER_HPP

#include <velk/json/rapidjson_stream.hpp>

#include <rapidjson/reader.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace velk {
namespace json {

// Forwards the events of RapidJSON's SAX reader to a json_handler and
// refuses (stops the reader) any value before the first object or array:
// the root must be a container. Also refuses containers nested deeper than
// the reader's recursion can safely go. Borrows the handler and the stream.
template <typename Handler>
class RapidJSONHandler {
 public:
  using Ch = char;
  using SizeType = rapidjson::SizeType;

  RapidJSONHandler(Handler& handler, rapidjson_stream& stream)
      : handler(handler), stream_(stream) {}

  bool Null() {
    handler.null();
    return accept_value();
  }
  bool Bool(bool p) {
    handler.boolean(p);
    return accept_value();
  }
  bool Int(int n) {
    handler.number_int(n);
    return accept_value();
  }
  bool Uint(unsigned n) {
    handler.number_unsigned_int(n);
    return accept_value();
  }
  bool Int64(std::int64_t n) {
    handler.number_int64(n);
    return accept_value();
  }
  bool Uint64(std::uint64_t n) {
    handler.number_unsigned_int64(n);
    return accept_value();
  }
  bool Double(double x) {
    // The reader was shown a stand-in for a numeral that its own
    // conversion gets wrong (rapidjson_stream).
    stream_.take_decimal(x);
    // A decimal beyond the double range converts to an infinity without an
    // error; only the NaN, Inf and Infinity tokens end in a letter.
    if (!std::isfinite(x) && stream_.last_taken() >= '0'
        && stream_.last_taken() <= '9') {
      error_text = "Number too big to be stored in double.";
      return false;
    }
    handler.number_double(x);
    return accept_value();
  }
  // Only sent with kParseNumbersAsStringsFlag, which is not used.
  bool RawNumber(const Ch*, SizeType, bool) { return false; }
  // The length, not the terminating zero, ends the text: an escaped zero
  // character stays in it.
  bool String(const Ch* str, SizeType length, bool) {
    handler.string(std::string(str, length));
    return accept_value();
  }
  bool StartObject() {
    started = true;
    error_text.clear();
    if (!open_container()) return false;
    handler.start_object();
    return true;
  }
  bool Key(const Ch* str, SizeType length, bool) {
    handler.key(std::string(str, length));
    return accept_value();
  }
  bool EndObject(SizeType) {
    --open_;
    handler.end_object();
    return true;
  }
  bool StartArray() {
    started = true;
    error_text.clear();
    if (!open_container()) return false;
    handler.start_array();
    return true;
  }
  bool EndArray(SizeType) {
    --open_;
    handler.end_array();
    return accept_value();
  }

  Handler& handler;
  // False until the document's first object or array begins.
  bool started = false;
  // Set when this adapter stopped the reader; replaces the reader's text.
  std::string error_text;

 private:
  // Values are accepted only inside the root container.
  bool accept_value() {
    if (!started) error_text = "expecting start of object ({) or array ([)";
    return started;
  }

  // The reader descends one C++ call per level, so a document of a few
  // hundred thousand brackets would overflow the stack; no data needs more
  // than a handful of levels.
  static constexpr int max_open = 1000;
  bool open_container() {
    if (++open_ <= max_open) return true;
    error_text = "arrays and objects nested more than "
                 + std::to_string(max_open) + " levels deep";
    return false;
  }

  rapidjson_stream& stream_;
  int open_ = 0;  // containers now open
};

}  // namespace json
}  // namespace velk

#endif
