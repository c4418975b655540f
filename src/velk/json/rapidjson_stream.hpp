#ifndef VELK_JSON_RAPIDJSON_STREAM_HPP
#define VELK_JSON_RAPIDJSON_STREAM_HPP

#include <velk/json/stream_text.hpp>

#include <cstddef>
#include <vector>

namespace velk {
namespace json {

// The input stream RapidJSON's reader parses: the document's whole text in
// memory, prepared in one pass before the parse to keep the reader away
// from the faults of its number parsing. The end of the text, and a zero
// byte, read as the end of the input. Owns the text.
//
// - A numeral at the start of a value that would reach the reader's
//   decimal conversion, which gets some wrong (rapidjson_decimal.hpp), is
//   converted here and replaced by a stand-in of the same length, 1.0 or
//   1e0 and blanks; the number event takes the numeral's own value from
//   take_decimal(). Offsets of everything after it stay those of the
//   input.
// - The reader goes on from a NaN, Inf or Infinity token into a fraction or
//   an exponent ("NaN.5" reads as 0.5). A '.', 'e' or 'E' right after such
//   a token is replaced by a zero byte, the end of the input, and the
//   reader reports the comma or bracket missing there.
//
// The pass follows the text as the reader takes it: strings with their
// escapes, and outside them the word, the run of letters, digits, signs and
// points since the last other character; a value's numeral starts a word.
class rapidjson_stream {
 public:
  using Ch = char;

  explicit rapidjson_stream(text_buffer text);

  Ch Peek() const { return pos_ != end_ ? *pos_ : '\0'; }
  Ch Take() { return pos_ != end_ ? *pos_++ : '\0'; }
  // Characters taken so far.
  std::size_t Tell() const { return static_cast<std::size_t>(pos_ - begin_); }

  // Every character taken.
  bool at_end() const { return pos_ == end_; }
  // The character taken last, '\0' before the first.
  Ch last_taken() const { return pos_ != begin_ ? pos_[-1] : '\0'; }

  // At a number event: true, with the numeral's own value in x, when the
  // number just taken was shown to the reader as a stand-in.
  bool take_decimal(double& x) {
    if (next_decimal_ == decimals_.size()
        || decimals_[next_decimal_].end != Tell())
      return false;
    x = decimals_[next_decimal_++].value;
    return true;
  }

  // The reader only writes to streams when parsing in place, which is not
  // used.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  void prepare();

  text_buffer text_;
  const Ch* begin_;
  const Ch* pos_;
  const Ch* end_;
  // Each numeral replaced by a stand-in, in text order: the offset just
  // past the stand-in's number and the numeral's value.
  struct decimal {
    std::size_t end;
    double value;
  };
  std::vector<decimal> decimals_;
  std::size_t next_decimal_ = 0;
};

}  // namespace json
}  // namespace velk

#endif
