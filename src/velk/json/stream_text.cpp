#include <velk/json/stream_text.hpp>

#include <cstring>

namespace velk {
namespace json {

namespace {

// Room for at least n bytes, the text so far kept.
void reserve(text_buffer& text, std::size_t& capacity, std::size_t n) {
  if (n <= capacity) return;
  std::size_t grown = capacity < 65536 ? 65536 : capacity;
  while (grown < n) grown *= 2;
  std::unique_ptr<char[]> data(new char[grown]);
  if (text.size != 0) std::memcpy(data.get(), text.data.get(), text.size);
  text.data = std::move(data);
  capacity = grown;
}

}  // namespace

text_buffer stream_text(std::istream& in) {
  text_buffer text;
  std::size_t capacity = 0;
  if (!in.good()) return text;
  // Asking the buffer leaves the stream's state alone when it cannot seek.
  std::streambuf* buffer = in.rdbuf();
  const std::streampos here =
      buffer->pubseekoff(0, std::ios::cur, std::ios::in);
  if (here != std::streampos(-1)) {
    const std::streampos end =
        buffer->pubseekoff(0, std::ios::end, std::ios::in);
    if (buffer->pubseekpos(here, std::ios::in) == here && end > here) {
      // One byte more, so that the read below meets the end at once.
      reserve(text, capacity, static_cast<std::size_t>(end - here) + 1);
    }
  }
  while (in.good()) {
    if (capacity - text.size < 4096) reserve(text, capacity, text.size + 4096);
    in.read(text.data.get() + text.size,
            static_cast<std::streamsize>(capacity - text.size));
    text.size += static_cast<std::size_t>(in.gcount());
  }
  return text;
}

}  // namespace json
}  // namespace velk
