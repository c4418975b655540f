#ifndef VELK_IO_DUMP_READER_HPP
#define VELK_IO_DUMP_READER_HPP

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velk {
namespace io {

// Tokenizer of R-dump text: a sequence of statements NAME <- VALUE. The
// whole stream is read into memory at construction and scanned with an
// index, so a failed match is undone by moving the index back, however many
// characters it had looked at. Whitespace may precede every punctuation
// character and every letter of a keyword.
//
// A statement's values are integers until its first real number, Inf or
// NaN; from then on every value, the earlier ones included, is real.
class dump_reader {
 public:
  explicit dump_reader(std::istream& in);

  // Reads the next statement. Returns false, consuming nothing further, at
  // the end of the text and at the first text that is not NAME <- VALUE.
  // A malformed value raises std::invalid_argument "data NAME <reason>".
  bool next();

  // Once next() has returned false: the 1-based line on which the text that
  // is not a statement begins, or 0 when only whitespace was left.
  std::size_t stop_line() const;
  // That text, to the end of its line, trailing whitespace dropped, as
  // shown_text quotes it with at most 60 characters.
  std::string stop_text() const;

  // The statement just read. The take_ functions hand over the values.
  const std::string& name() const { return var_name; }
  bool is_int() const { return stack_r.empty(); }
  std::vector<int> take_int_values() { return std::move(stack_i); }
  std::vector<double> take_real_values() { return std::move(stack_r); }
  std::vector<std::size_t> take_dims() { return std::move(var_dims); }

 private:
  void skip_ws();
  bool scan_char(char c);
  bool scan_chars(const char* keyword);
  bool scan_nan();
  bool scan_name();
  bool scan_name_unquoted();
  void scan_value();
  void scan_number();
  // "(" count ")" or "()", pushing count zeros; false when a parenthesis
  // is missing.
  bool scan_zero_integers() { return scan_zeros(false); }
  bool scan_zero_doubles() { return scan_zeros(true); }
  bool scan_zeros(bool real);
  bool scan_seq_value();
  void scan_struct_value();
  bool scan_bare_number();
  // True when the next character after whitespace is c, which stays unread.
  bool next_is(char c);
  void scan_struct_dims();
  int scan_int();
  std::uint64_t scan_dim();
  int get_int(bool negative) const;
  // Raises "expected <what>, found '<text>'" for a value with no digits,
  // showing the text at pos (or "the end of the input").
  [[noreturn]] void throw_no_digits(const char* what) const;
  // The text from `begin` to the end of its line, trailing whitespace
  // dropped, as shown_text quotes it.
  std::string line_from(std::size_t begin, std::size_t max_shown) const;
  double get_double() const;
  void push_sequence(std::int64_t from, std::int64_t to);
  void ints_to_reals();

  std::string text;
  std::size_t pos = 0;
  // Where the statement being read begins, after its leading whitespace.
  std::size_t statement_start = 0;
  // The number being converted, a view into text; quoted in range errors.
  std::string_view number;
  // The digits of a count or dimension, whitespace removed.
  std::string token;
  std::string var_name;
  std::vector<int> stack_i;
  std::vector<double> stack_r;
  std::vector<std::size_t> var_dims;
};

}  // namespace io
}  // namespace velk

#endif
