#ifndef VELK_JSON_STREAM_TEXT_HPP
#define VELK_JSON_STREAM_TEXT_HPP

#include <cstddef>
#include <istream>
#include <memory>

namespace velk {
namespace json {

// A text read into memory; its bytes are not initialised beyond size.
struct text_buffer {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
};

// Everything left in the stream: in one piece when its buffer can tell the
// length left, else in large blocks. An error of the stream ends the text,
// as the end of the input does.
text_buffer stream_text(std::istream& in);

}  // namespace json
}  // namespace velk

#endif
