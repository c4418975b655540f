#ifndef VELK_JSON_RAPIDJSON_STREAM_HPP
#define VELK_JSON_RAPIDJSON_STREAM_HPP

#include <rapidjson/istreamwrapper.h>

#include <istream>

namespace velk {
namespace json {

// RapidJSON's wrapper of a std::istream that also remembers the last
// character taken, so that a number event can tell a digit-ending numeral
// from the NaN and Inf tokens. An error of the stream reads as the end of
// the input. Borrows the stream.
class rapidjson_stream : public rapidjson::BasicIStreamWrapper<std::istream> {
 public:
  explicit rapidjson_stream(std::istream& in)
      : rapidjson::BasicIStreamWrapper<std::istream>(in) {}

  Ch Take() {
    last_ = rapidjson::BasicIStreamWrapper<std::istream>::Take();
    return last_;
  }
  Ch last_taken() const { return last_; }

 private:
  Ch last_ = '\0';
};

}  // namespace json
}  // namespace velk

#endif
