#include <velk/json/rapidjson_stream.hpp>

#include <velk/json/rapidjson_decimal.hpp>

#include <cstring>
#include <utility>

namespace velk {
namespace json {

namespace {

// Character classes, looked up by byte: letters, digits, signs and points
// make words.
enum : unsigned char { word_char = 1, digit_char = 2 };

struct char_classes {
  unsigned char of[256] = {};
  constexpr char_classes() {
    for (int c = 'a'; c <= 'z'; ++c) of[c] = word_char;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = word_char;
    for (int c : {'.', '+', '-'}) of[c] = word_char;
    for (int c = '0'; c <= '9'; ++c) of[c] = word_char | digit_char;
  }
};
constexpr char_classes classes;

unsigned char class_of(char c) {
  return classes.of[static_cast<unsigned char>(c)];
}

// The word [w, end) is a NaN, Inf or Infinity token, with or without a
// minus.
bool is_non_finite_token(const char* w, const char* end) {
  if (w != end && *w == '-') ++w;
  const std::size_t n = static_cast<std::size_t>(end - w);
  auto is = [&](const char* token) {
    return n == std::strlen(token) && std::memcmp(w, token, n) == 0;
  };
  return is("NaN") || is("Inf") || is("Infinity");
}

}  // namespace

rapidjson_stream::rapidjson_stream(text_buffer text) : text_(std::move(text)) {
  prepare();
  begin_ = pos_ = text_.data.get();
  end_ = begin_ + text_.size;
}

void rapidjson_stream::prepare() {

  char* const begin = text_.data.get();
  char* const end = begin + text_.size;
  char* p = begin;
  char* word = begin;  // start of the word that ends at p
  while (p != end) {
    const char c = *p;
    const unsigned char k = class_of(c);
    if (!(k & word_char)) {
      ++p;
      if (c == '"') {
        // The string's characters, its closing quote included; an escaped
        // character cannot close it.
        while (p != end) {
          if (*p == '\\') {
            if (++p == end) break;
            ++p;
          } else if (*p++ == '"') {
            break;
          }
        }
      }
      word = p;
    } else if (p == word && (c == '-' || (k & digit_char))) {
      const number_run run = rewrite_decimal(p, end);
      if (run.rewritten)
        decimals_.push_back(
            {static_cast<std::size_t>(p - begin) + stand_in_length,
             run.value});
      p = run.end;  // the rest of the run stays as it is
    } else {
      if ((c == '.' || c == 'e' || c == 'E') && is_non_finite_token(word, p))
        *p = '\0';
      ++p;
    }
  }
}

}  // namespace json
}  // namespace velk
