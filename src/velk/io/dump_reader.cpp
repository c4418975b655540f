/*
 * Parses R-dump text held whole in memory, one statement at a time, moving a single cursor, pos,
 * through it. next() clears the previous statement's results, matches a name and the arrow, and
 * hands the value to scan_value, which picks a form by its first characters and fills the value
 * stacks and dims. Integers gather in stack_i until a real appears, when they move to stack_r, so
 * at most one stack holds values. Malformed values raise std::invalid_argument, which next()
 * prefixes with the variable's name, while text that is no statement ends the reading without an
 * exception.
 */
#include <velk/io/dump_reader.hpp>

#include <velk/io/shown_text.hpp>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace velk {
namespace io {
namespace {

// The characters the stream's formatted read passes over in the C locale.
inline bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' ||
         c == '\f';
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool is_name_char(char c) {
  return is_letter(c) || is_digit(c) || c == '.' || c == '_';
}

inline bool is_number_char(char c) {
  return is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' ||
         c == 'E';
}

inline char to_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A range lists distinct extents, so all but one of them are at least 2: a
// longer range either has a product beyond 64 bits or passes through zero,
// where it would only make a huge list of dims for an empty array.
constexpr std::uint64_t max_range_dims = 64;

// A range, integer(n) and double(n) are expanded in full, so a few bytes
// such as 1:2000000000 would ask for gigabytes; 2^26 values lie far above
// any real data set.
constexpr std::int64_t max_range_values = std::int64_t{1} << 26;

[[noreturn]] void throw_syntax_error() {
  throw std::invalid_argument("syntax error");
}

[[noreturn]] void throw_range_error(std::string_view token, const char* what) {
  std::string msg = "value ";
  msg.append(token.data(), token.size());
  msg += " beyond ";
  msg += what;
  throw std::invalid_argument(msg);
}

void print_dims(std::ostream& out, const std::vector<std::size_t>& dims) {
  out << '(';
  for (std::size_t i = 0; i < dims.size(); ++i) {
    if (i > 0) out << ',';
    out << dims[i];
  }
  out << ')';
}

[[noreturn]] void throw_count_mismatch(std::size_t count,
                                       const std::vector<std::size_t>& dims,
                                       bool overflow, std::size_t product) {
  std::stringstream msg;
  msg << "structure has value count " << count << ", but its dims ";
  print_dims(msg, dims);
  msg << " need ";
  if (overflow)
    msg << "more than " << std::numeric_limits<std::size_t>::max();
  else
    msg << product;
  throw std::invalid_argument(msg.str());
}

[[noreturn]] void throw_long_range(std::uint64_t p, std::uint64_t q) {
  std::stringstream msg;
  msg << "dims range " << p << ":" << q << " lists more than "
      << max_range_dims << " dims";
  throw std::invalid_argument(msg.str());
}

[[noreturn]] void throw_range_too_long(std::int64_t from, std::int64_t to,
                                       std::int64_t count) {
  std::stringstream msg;
  msg << "range " << from << ":" << to << " has " << count
      << " values, more than the " << max_range_values
      << " a range may hold";
  throw std::invalid_argument(msg.str());
}

[[noreturn]] void throw_zeros_too_long(bool real, int count) {
  std::stringstream msg;
  msg << (real ? "double(" : "integer(") << count << ") has " << count
      << " values, more than the " << max_range_values
      << " a zero vector may hold";
  throw std::invalid_argument(msg.str());
}

std::string read_all(std::istream& in) {
  std::string text;
  char buffer[1 << 16];
  // The last read usually comes up short and fails, yet gcount still tells how much arrived: 70000
  // bytes come as 65536 and 4464, then a read of 0 ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

// The token view number points into text, so text has to stay unchanged from here on.
dump_reader::dump_reader(std::istream& in) : text(read_all(in)) {}

inline void dump_reader::skip_ws() {
  while (pos < text.size() && is_space(text[pos])) ++pos;
}

// A mismatch uses up only the leading white space, so the caller can try another form at the same
// place.
inline bool dump_reader::scan_char(char c) {
  skip_ws();
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// White space may stand between the letters too, and a partial match is undone by returning to
// start, so that keywords can be tried one after another.
bool dump_reader::scan_chars(const char* keyword) {
  skip_ws();
  const std::size_t start = pos;
  for (const char* k = keyword; *k != '\0'; ++k) {
    skip_ws();
    if (pos >= text.size() || text[pos] != *k) {
      pos = start;
      return false;
    }
    ++pos;
  }
  return true;
}

// Folds the input to lower case, so NaN, nan and NAN all match; scan_chars is exact about case.
bool dump_reader::scan_nan() {
  skip_ws();
  const std::size_t start = pos;
  for (const char* k = "nan"; *k != '\0'; ++k) {
    skip_ws();
    if (pos >= text.size() || to_lower(text[pos]) != *k) {
      pos = start;
      return false;
    }
    ++pos;
  }
  return true;
}

bool dump_reader::scan_name_unquoted() {
  skip_ws();
  if (pos >= text.size() || !is_letter(text[pos])) return false;
  const std::size_t start = pos++;
  while (pos < text.size() && is_name_char(text[pos])) ++pos;
  var_name.append(text, start, pos - start);
  return true;
}

bool dump_reader::scan_name() {
  skip_ws();
  if (pos >= text.size()) return false;
  if (text[pos] == '"') {
    ++pos;
    // The closing quote has to match the opening one, and a quoted name follows the same rule as a
    // bare one, so "my var" is no name.
    return scan_name_unquoted() && scan_char('"');
  }
  if (scan_char('\'')) return scan_name_unquoted() && scan_char('\'');
  return scan_name_unquoted();
}

bool dump_reader::next() {
  var_name.clear();
  stack_i.clear();
  stack_r.clear();
  var_dims.clear();
  skip_ws();
  // Kept apart from pos, which a failed match moves: for "x = 3" the name is consumed before "<"
  // fails, yet the stop is reported at x.
  statement_start = pos;
  if (!scan_name() || !scan_char('<') || !scan_char('-')) return false;
  try {
    scan_value();
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument("data " + var_name + " " + e.what());
  }
  return true;
}

std::size_t dump_reader::stop_line() const {
  // Meaningful once next() has returned false. A start at the end of the text means nothing went
  // unread; otherwise a stop on the second line has one newline before it and gives 2.
  if (statement_start >= text.size()) return 0;
  const auto newlines = std::count(
      text.begin(), text.begin() + static_cast<std::ptrdiff_t>(statement_start),
      '\n');
  return static_cast<std::size_t>(newlines) + 1;
}

std::string dump_reader::stop_text() const {
  return line_from(statement_start, 60);
}

std::string dump_reader::line_from(std::size_t begin,
                                   std::size_t max_shown) const {
  std::size_t end = text.find('\n', begin);
  if (end == std::string::npos) end = text.size();
  while (end > begin && is_space(text[end - 1])) --end;
  return shown_text(std::string_view(text).substr(begin, end - begin),
                    max_shown);
}

void dump_reader::throw_no_digits(const char* what) const {
  std::string msg = "expected ";
  msg += what;
  msg += ", found ";
  if (pos >= text.size())
    msg += "the end of the input";
  else
    msg += "'" + line_from(pos, 20) + "'";
  throw std::invalid_argument(msg);
}

// The dims tell a scalar from an array: 5 leaves var_dims empty, c(5) gives {1} and c() gives {0}.
// A lone 'c' can be tested first as no other form starts with it.
void dump_reader::scan_value() {
  if (scan_char('c')) {
    if (!scan_char('(')) throw_syntax_error();
    if (scan_char(')')) {
      var_dims.push_back(0);
      return;
    }
    do {
      scan_number();
    } while (scan_char(','));
    if (!scan_char(')')) throw_syntax_error();
    var_dims.push_back(stack_i.size() + stack_r.size());
  } else if (scan_chars("integer")) {
    if (!scan_zero_integers()) throw_syntax_error();
    var_dims.push_back(stack_i.size());
  } else if (scan_chars("double")) {
    if (!scan_zero_doubles()) throw_syntax_error();
    var_dims.push_back(stack_r.size());
  } else if (scan_chars("structure")) {
    scan_struct_value();
  } else {
    scan_number();
    if (!scan_char(':')) return;
    scan_number();
    // Both ends have to be ints: in 1.5:3 or 1:2.5 a value sits in stack_r, which is refused.
    if (!stack_r.empty() || stack_i.size() != 2) throw_syntax_error();
    const std::int64_t from = stack_i[0];
    const std::int64_t to = stack_i[1];
    // The two ends must go first, or they would count as values: 3:5 gives 3, 4, 5 and dims {3}.
    stack_i.clear();
    push_sequence(from, to);
    var_dims.push_back(stack_i.size());
  }
}

void dump_reader::push_sequence(std::int64_t from, std::int64_t to) {
  // Runs either way: 5:3 has step -1 and count (3 - 5) * -1 + 1 = 3.
  const std::int64_t step = from <= to ? 1 : -1;
  // Both ends are ints, so the count fits in 64 bits.
  const std::int64_t count = (to - from) * step + 1;
  // Checked before the reserve, so an oversized range takes no memory.
  if (count > max_range_values) throw_range_too_long(from, to, count);
  stack_i.reserve(stack_i.size() + static_cast<std::size_t>(count));
  for (std::int64_t v = from;; v += step) {
    stack_i.push_back(static_cast<int>(v));
    if (v == to) break;
  }
}

// Keeps the written order: in c(1, 2.5, 3) the 1 moves over before 2.5 is added, and 3 then goes
// straight to stack_r.
void dump_reader::ints_to_reals() {
  stack_r.insert(stack_r.end(), stack_i.begin(), stack_i.end());
  stack_i.clear();
}

void dump_reader::scan_number() {
  skip_ws();
  bool negative = false;
  if (pos < text.size() && text[pos] == '-') {
    negative = true;
    ++pos;
  } else {
    scan_char('+');
  }
  if (scan_chars("Inf")) {
    scan_chars("inity");
    ints_to_reals();
    const double inf = std::numeric_limits<double>::infinity();
    stack_r.push_back(negative ? -inf : inf);
    return;
  }
  if (scan_nan()) {
    ints_to_reals();
    stack_r.push_back(std::numeric_limits<double>::quiet_NaN());
    return;
  }
  const std::size_t start = pos;
  bool is_real = false;
  // Any character but a digit makes the token real: 10 is an int, 10.0 and 1e3 are not.
  for (; pos < text.size() && is_number_char(text[pos]); ++pos)
    if (!is_digit(text[pos])) is_real = true;
  number = std::string_view(text).substr(start, pos - start);
  // TRUE, NA, "4", list(...): no number at all, rather than one too large.
  if (number.empty()) throw_no_digits("a number");
  // Once a real has come, whole numbers are read as doubles too and the int limit no longer
  // applies to them.
  if (!is_real && stack_r.empty()) {
    stack_i.push_back(get_int(negative));
    if (pos < text.size() && (text[pos] == 'l' || text[pos] == 'L')) ++pos;
    return;
  }
  ints_to_reals();
  const double v = get_double();
  // Negating afterwards keeps the sign of -0.0.
  stack_r.push_back(negative ? -v : v);
}

int dump_reader::get_int(bool negative) const {
  // The magnitude of the most negative int is one more than the largest.
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t v = 0;
  for (const char c : number) {
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit stops long before v could wrap.
    if (v > limit) throw_range_error(number, "int range");
  }
  if (number.empty()) throw_range_error(number, "int range");
  // Negated in 64 bits, since 2147483648 does not fit an int but -2147483648 does.
  return negative ? static_cast<int>(-static_cast<std::int64_t>(v))
                  : static_cast<int>(v);
}

// Converts the longest valid prefix of the token, as strtod does, but
// independently of the locale's decimal point.
double dump_reader::get_double() const {
  const char* first = number.data();
  const char* last = first + number.size();
  // from_chars takes no leading '+'; a second sign after it is no number.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && (*first == '+' || *first == '-'))
      throw_range_error(number, "numeric range");
  }
  double v = 0;
  const auto result = std::from_chars(first, last, v);
  // Covers both a token that is no number, such as e5, and one out of range, such as 1e400.
  if (result.ec != std::errc()) throw_range_error(number, "numeric range");
  if (v == 0) {
    // A zero from nonzero digits is an underflow.
    for (const char c : number) {
      // Digits of the exponent do not count: 0e5 is a true zero, whereas the 1 in 1e-400 shows a
      // lost value.
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') throw_range_error(number, "numeric range");
    }
  }
  return v;
}

// Takes neither a sign nor an L suffix; white space between digits is passed over, so 1 000 reads
// as 1000.
int dump_reader::scan_int() {
  token.clear();
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (is_digit(c))
      token += c;
    else if (!is_space(c))
      break;
  }
  if (token.empty()) throw_no_digits("a non-negative integer");
  std::uint64_t v = 0;
  for (const char c : token) {
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 2147483647u) throw_range_error(token, "int range");
  }
  return static_cast<int>(v);
}

// Like scan_int, but with 64-bit range and an optional L suffix, as in c(2L, 3L).
std::uint64_t dump_reader::scan_dim() {
  token.clear();
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (is_digit(c))
      token += c;
    else if (!is_space(c))
      break;
  }
  if (token.empty()) throw_no_digits("an array dimension");
  if (pos < text.size() && (text[pos] == 'l' || text[pos] == 'L')) ++pos;
  std::uint64_t v = 0;
  const auto result =
      std::from_chars(token.data(), token.data() + token.size(), v);
  if (result.ec != std::errc())
    throw_range_error(token, "array dimension range");
  return v;
}

// Returns false for missing parentheses but throws for an oversized count; both () and (0) add no
// values.
bool dump_reader::scan_zeros(bool real) {
  if (!scan_char('(')) return false;
  if (scan_char(')')) return true;
  const int n = scan_int();
  if (!scan_char(')')) return false;
  if (n > max_range_values) throw_zeros_too_long(real, n);
  if (real) {
    ints_to_reals();
    stack_r.insert(stack_r.end(), static_cast<std::size_t>(n), 0.0);
  } else {
    stack_i.insert(stack_i.end(), static_cast<std::size_t>(n), 0);
  }
  return true;
}

// Pushes no dims, unlike the c(...) branch of scan_value, because in a structure they come from
// .Dim.
bool dump_reader::scan_seq_value() {
  if (!scan_char('(')) return false;
  if (scan_char(')')) return true;
  do {
    scan_number();
  } while (scan_char(','));
  return scan_char(')');
}

void dump_reader::scan_struct_value() {
  if (!scan_char('(')) throw_syntax_error();
  // A malformed value is not reported here: what follows it then fails to
  // match, or the value count disagrees with the dims.
  if (scan_chars("integer")) {
    scan_zero_integers();
  } else if (scan_chars("double")) {
    scan_zero_doubles();
  } else if (scan_char('c')) {
    scan_seq_value();
  } else if (!scan_bare_number()) {
    // Reached by a range: in structure(1:6, .Dim = c(2, 3)) the bare number is put back because
    // ":" follows, then 1 and 6 are read again and expanded.
    const int from = scan_int();
    if (scan_char(':')) push_sequence(from, scan_int());
  }
  if (!scan_char(',') || !scan_char('.') || !scan_chars("Dim") ||
      !scan_char('='))
    throw_syntax_error();
  scan_struct_dims();
  if (!scan_char(')')) throw_syntax_error();

  // Consumers index the values by the dims, so the two must agree.
  const std::size_t count = stack_i.size() + stack_r.size();
  bool has_zero = false;
  for (const std::size_t d : var_dims) has_zero = has_zero || d == 0;
  // A zero extent settles the product at once and also keeps the division below from meeting zero.
  std::size_t product = has_zero ? 0 : 1;
  bool overflow = false;
  for (std::size_t i = 0; i < var_dims.size() && !has_zero && !overflow;
       ++i) {
    overflow = product > std::numeric_limits<std::size_t>::max() / var_dims[i];
    product *= var_dims[i];
  }
  if (overflow || product != count)
    throw_count_mismatch(count, var_dims, overflow, product);
}

// R writes an array of one element as structure(60, .Dim = c(1, 1, 1)): a
// single number in any of its forms, then the ",". Anything else, a range
// included, is put back whole for the other value forms and their messages.
bool dump_reader::scan_bare_number() {
  const std::size_t start = pos;
  try {
    scan_number();
    if (stack_i.size() + stack_r.size() == 1 && next_is(',')) return true;
  } catch (const std::invalid_argument&) {
  }
  pos = start;
  // Clearing the stacks undoes this attempt alone only because both were empty on entry.
  stack_i.clear();
  stack_r.clear();
  return false;
}

bool dump_reader::next_is(char c) {
  skip_ws();
  return pos < text.size() && text[pos] == c;
}

void dump_reader::scan_struct_dims() {
  if (scan_char('c')) {
    if (!scan_char('(')) throw_syntax_error();
    do {
      var_dims.push_back(scan_dim());
    } while (scan_char(','));
    if (!scan_char(')')) throw_syntax_error();
    return;
  }
  const std::uint64_t p = scan_dim();
  if (!scan_char(':')) throw_syntax_error();
  const std::uint64_t q = scan_dim();
  // Subtracting the smaller from the larger avoids unsigned wrap; 1:64 differs by 63 and passes,
  // 1:65 by 64 and is refused.
  if ((p <= q ? q - p : p - q) >= max_range_dims) throw_long_range(p, q);
  const bool up = p <= q;
  // Testing after the push lets a falling range end at 0: 2:0 gives 2, 1, 0 and d never drops
  // below zero.
  for (std::uint64_t d = p;; up ? ++d : --d) {
    var_dims.push_back(d);
    if (d == q) break;
  }
}

}  // namespace io
}  // namespace velk
