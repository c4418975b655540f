/*
 * Looks for the first control byte and returns the text as it is when there is none. Otherwise the
 * part before that byte is copied and the rest is rewritten byte by byte.
 */
#include <velk/cmdline/escape_control.hpp>

namespace cmdvelk {

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

std::string escape_control(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && !is_control(static_cast<unsigned char>(text[i])))
    ++i;
  if (i == text.size()) return text;

  static constexpr char hex_digits[] = "0123456789abcdef";
  std::string escaped = text.substr(0, i);
  for (; i < text.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and thus below 0x20.
    const auto c = static_cast<unsigned char>(text[i]);
    if (!is_control(c)) {
      escaped += text[i];
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      escaped += "\\x";
      // High nibble first: byte 0x1b gives \x1b.
      escaped += hex_digits[c >> 4];
      escaped += hex_digits[c & 0xF];
    }
  }
  return escaped;
}

}  // namespace cmdvelk
