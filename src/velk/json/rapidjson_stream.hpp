#ifndef VELK_JSON_RAPIDJSON_STREAM_HPP
#define VELK_JSON_RAPIDJSON_STREAM_HPP

#include <velk/json/rapidjson_decimal.hpp>

#include <rapidjson/istreamwrapper.h>

#include <cstddef>
#include <istream>
#include <string>

namespace velk {
namespace json {

// RapidJSON's wrapper of a std::istream, which keeps the reader away from
// the faults of its number parsing. An error of the stream reads as the
// end of the input. Borrows the stream.
//
// - At the start of a number it reads the number's characters ahead, and
//   for a numeral that would reach the reader's decimal conversion, which
//   gets some wrong (rapidjson_decimal.hpp), shows a stand-in with every
//   character in its place (rewrite_for_rapidjson); the number event then
//   converts word() itself when decimal_rewritten() is true. Offsets stay
//   those of the input.
// - The reader goes on from a NaN, Inf or Infinity token into a fraction or
//   an exponent ("NaN.5" reads as 0.5). A '.', 'e' or 'E' right after such
//   a token is shown as the end of the input, and the reader reports the
//   comma or bracket missing there.
class rapidjson_stream : public rapidjson::BasicIStreamWrapper<std::istream> {
  using base = rapidjson::BasicIStreamWrapper<std::istream>;

 public:
  explicit rapidjson_stream(std::istream& in) : base(in) {}

  Ch Peek() {
    if (ahead_pos_ < ahead_.size()) return shown_[ahead_pos_];
    const Ch c = base::Peek();
    if (in_string_) return c;
    if (word_.empty() && (c == '-' || is_digit(c))) {
      read_ahead();
      return shown_[0];
    }
    if ((c == '.' || c == 'e' || c == 'E') && ends_non_finite_token())
      return '\0';
    return c;
  }

  Ch Take() {
    Ch c;
    Ch shown;
    if (ahead_pos_ == ahead_.size() && !in_string_ && word_.empty()) {
      const Ch next = base::Peek();
      if (next == '-' || is_digit(next)) read_ahead();
    }
    if (ahead_pos_ < ahead_.size()) {
      c = ahead_[ahead_pos_];
      shown = shown_[ahead_pos_];
      ++ahead_pos_;
    } else {
      c = shown = base::Take();
    }
    follow(c);
    return shown;
  }

  // Characters taken so far, the ones read ahead excluded.
  std::size_t Tell() const {
    return base::Tell() - (ahead_.size() - ahead_pos_);
  }

  // At a number event: the number's numeral, as in the input.
  const std::string& word() const { return word_; }
  // At a number event: the reader was shown another numeral.
  bool decimal_rewritten() const { return rewritten_; }
  Ch last_taken() const { return word_.empty() ? '\0' : word_.back(); }

 private:
  static bool is_digit(Ch c) { return c >= '0' && c <= '9'; }
  static bool is_number_char(Ch c) {
    return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+'
           || c == '-';
  }
  static bool is_word(Ch c) {
    return is_number_char(c) || (c >= 'a' && c <= 'z')
           || (c >= 'A' && c <= 'Z');
  }

  void read_ahead() {
    ahead_.clear();  // the buffers keep their capacity between numbers
    ahead_pos_ = 0;
    while (is_number_char(base::Peek())) ahead_.push_back(base::Take());
    rewritten_ = rewrite_for_rapidjson(ahead_, shown_);
  }

  // Follows strings, with their escapes, and the word taken outside them:
  // the run of letters, digits, signs and points since the last other
  // character.
  void follow(Ch c) {
    if (in_string_) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        in_string_ = false;
    } else if (is_word(c)) {
      word_.push_back(c);
    } else {
      word_.clear();
      rewritten_ = false;
      in_string_ = c == '"';
    }
  }

  bool ends_non_finite_token() const {
    const std::size_t sign = !word_.empty() && word_[0] == '-' ? 1 : 0;
    return word_.compare(sign, std::string::npos, "NaN") == 0
           || word_.compare(sign, std::string::npos, "Inf") == 0
           || word_.compare(sign, std::string::npos, "Infinity") == 0;
  }

  bool in_string_ = false;
  bool escaped_ = false;
  std::string word_;
  std::string ahead_;  // number characters read ahead of the reader
  std::string shown_;  // what the reader is shown for them
  std::size_t ahead_pos_ = 0;
  bool rewritten_ = false;
};

}  // namespace json
}  // namespace velk

#endif
