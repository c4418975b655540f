/*
 * Copies the text byte by byte, escaping control bytes; the limit applies before escaping, so the
 * result can be longer than max_shown.
 */
#include <velk/io/shown_text.hpp>

namespace velk {
namespace io {

std::string shown_text(std::string_view text, std::size_t max_shown) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  const bool cut = text.size() > max_shown;
  if (cut) text = text.substr(0, max_shown);
  std::string shown;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would otherwise compare below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      shown += "\\x";
      shown += hex_digits[byte >> 4];
      shown += hex_digits[byte & 0xF];
    } else {
      shown += c;
    }
  }
  if (cut) shown += "...";
  return shown;
}

}  // namespace io
}  // namespace velk
