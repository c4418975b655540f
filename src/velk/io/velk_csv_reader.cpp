#include <velk/io/velk_csv_reader.hpp>

#include <velk/io/shown_text.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velk {
namespace io {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'
         || c == '\r';
}

std::string trim(const std::string& text, std::size_t begin = 0,
                 std::size_t end = std::string::npos) {
  end = std::min(end, text.size());
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

void erase_first(std::string& text, const char* pattern) {
  std::size_t at = text.find(pattern);
  if (at != std::string::npos) text.erase(at, std::strlen(pattern));
}

// The text of a comment line: what follows leading white space and the
// "#" itself.
std::string comment_text(const std::string& line) {
  std::size_t begin = 0;
  while (begin < line.size() && is_space(line[begin])) ++begin;
  if (begin < line.size()) ++begin;
  return line.substr(begin);
}

// Formatted input, as the writer's numbers came from formatted output: text
// that does not start with a number gives 0, empty text leaves the field.
template <typename T>
void read_value(const std::string& text, T& field) {
  std::istringstream in(text);
  in >> field;
}

std::size_t count_commas(const char* begin, const char* end) {
  return static_cast<std::size_t>(std::count(begin, end, ','));
}

void apply_metadata(const std::string& key, std::string value,
                    velk_csv_metadata& metadata) {
  if (key == "velk_version_major") {
    read_value(value, metadata.velk_version_major);
  } else if (key == "velk_version_minor") {
    read_value(value, metadata.velk_version_minor);
  } else if (key == "velk_version_patch") {
    read_value(value, metadata.velk_version_patch);
  } else if (key == "model") {
    metadata.model = value;
  } else if (key == "num_samples" || key == "output_samples") {
    read_value(value, metadata.num_samples);
  } else if (key == "num_warmup") {
    read_value(value, metadata.num_warmup);
  } else if (key == "save_warmup") {
    if (value == "true") value = "1";
    read_value(value, metadata.save_warmup);
  } else if (key == "thin") {
    read_value(value, metadata.thin);
  } else if (key == "id") {
    read_value(value, metadata.chain_id);
  } else if (key == "init") {
    metadata.init = trim(value);
  } else if (key == "seed") {
    read_value(value, metadata.seed);
    metadata.random_seed = false;
  } else if (key == "append_samples") {
    read_value(value, metadata.append_samples);
  } else if (key == "method") {
    metadata.method = value;
  } else if (key == "algorithm") {
    metadata.algorithm = value;
  } else if (key == "engine") {
    metadata.engine = value;
  } else if (key == "max_depth") {
    read_value(value, metadata.max_depth);
  }
}

// Adds the seconds of an elapsed-time line. The writer starts the number
// at column 17 ("# " and " Elapsed Time: "), and indents the lines below
// it to the same column.
// A line too short to hold a number there (a hand-edited file) adds
// nothing.
void add_seconds(const std::string& line, double& total) {
  constexpr std::size_t number_column = 17;
  if (line.size() <= number_column) return;
  std::size_t end = line.find(" seconds", number_column);
  double seconds = 0;
  read_value(line.substr(number_column, end == std::string::npos
                                            ? std::string::npos
                                            : end - number_column),
             seconds);
  total += seconds;
}

// Narrowing a long double outside the range of double is left undefined by
// the language, so such values are clamped here, rounding to nearest: from
// half an ulp above the largest double on they become infinite, below that
// they become the largest double.
static_assert(std::numeric_limits<long double>::max_exponent > 1024,
              "long double must have a wider range than double");
constexpr long double double_overflow = 0x1.fffffffffffff8p+1023L;

double to_double(long double x) {
  if (x >= double_overflow) return std::numeric_limits<double>::infinity();
  if (x <= -double_overflow) return -std::numeric_limits<double>::infinity();
  if (x > std::numeric_limits<double>::max())
    return std::numeric_limits<double>::max();
  if (x < -std::numeric_limits<double>::max())
    return -std::numeric_limits<double>::max();
  return static_cast<double>(x);
}

// One field of a draw, with the conversion of std::stold: leading white
// space skipped, text after the number ignored. A value out of range of
// long double is stored as NaN. False when the field holds no number.
bool parse_field_slow(const char* field, double& value) {
  char* end = nullptr;
  const int saved_errno = errno;
  errno = 0;
  long double x = std::strtold(field, &end);
  const bool out_of_range = errno == ERANGE;
  errno = saved_errno;
  if (end == field) return false;
  value = out_of_range ? std::numeric_limits<double>::quiet_NaN()
                       : to_double(x);
  return true;
}

// The same for a field that ends at a ',' or at line_end. The written form
// of a double, a plain decimal number that fills the field, converts
// directly to the nearest double, several times faster than through long
// double; everything else (blanks, a sign '+', hexadecimal, trailing text,
// values out of range) takes the general conversion.
bool parse_field(const char* field, const char* line_end, double& value) {
  const auto result = std::from_chars(field, line_end, value);
  if (result.ec == std::errc() && (result.ptr == line_end || *result.ptr == ','))
    return true;
  return parse_field_slow(field, value);
}

// A field that holds no number (a word, a quoted number, a repeated header
// line, a NUL byte): its row among the draws, its column, the column's name
// when the header has one, and its text, trimmed, as shown_text quotes it.
[[noreturn]] void throw_no_number(std::size_t row, std::size_t column,
                                  const std::vector<std::string>& names,
                                  const char* field, const char* line_end) {
  const char* end = static_cast<const char*>(
      std::memchr(field, ',', static_cast<std::size_t>(line_end - field)));
  if (end == nullptr) end = line_end;
  while (field < end && is_space(*field)) ++field;
  while (end > field && is_space(end[-1])) --end;
  std::stringstream msg;
  msg << "Error: no number in row " << row << ", column " << column;
  if (column <= names.size()) msg << " (" << names[column - 1] << ")";
  msg << ": '"
      << shown_text(std::string_view(field,
                                     static_cast<std::size_t>(end - field)),
                    40)
      << "'";
  throw std::invalid_argument(msg.str());
}

[[noreturn]] void throw_width_mismatch(std::size_t expected,
                                       std::size_t found, std::size_t row) {
  std::stringstream msg;
  msg << "Error: expected " << expected << " columns, but found " << found
      << " instead for row " << row;
  throw std::invalid_argument(msg.str());
}

}  // namespace

void velk_csv_reader::read_metadata(std::istream& in,
                                    velk_csv_metadata& metadata) {
  if (in.peek() != '#') return;
  std::vector<std::string> lines;
  std::string line;
  while (in.peek() == '#') {
    std::getline(in, line);
    lines.push_back(line);
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string text = comment_text(lines[i]);
    std::size_t equals = text.find('=');
    if (equals != std::string::npos) {
      std::string value = text.substr(equals + 1);
      erase_first(value, " (Default)");
      apply_metadata(trim(text, 0, equals), trim(value), metadata);
    } else if (text == " data" && i + 1 < lines.size()) {
      // The data group's file name is written after "= " and kept as it
      // is, blanks included.
      const std::string file_line = comment_text(lines[++i]);
      equals = file_line.find('=');
      if (equals == std::string::npos) continue;
      std::string value = file_line.substr(equals + 2);
      erase_first(value, " (Default)");
      if (trim(file_line, 0, equals) == "file") metadata.data_file = value;
    }
  }
}

bool velk_csv_reader::read_header(std::istream& in,
                                  std::vector<std::string>& header) {
  const int next = in.peek();
  if (!((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z')))
    return false;
  std::string line;
  std::getline(in, line);
  header.resize(count_commas(line.data(), line.data() + line.size()) + 1);
  std::size_t begin = 0;
  for (std::string& name : header) {
    std::size_t end = line.find(',', begin);
    if (end == std::string::npos) end = line.size();
    name = trim(line, begin, end);
    begin = end + 1;
  }
  return true;
}

void velk_csv_reader::read_adaptation(std::istream& in,
                                      velk_csv_adaptation& adaptation) {
  if (in.peek() != '#' || !in.good()) return;
  std::vector<std::string> lines;
  std::string line;
  while (in.peek() == '#') {
    std::getline(in, line);
    lines.push_back(line);
  }
  if (lines.size() < 2) return;

  // "# Step size = " and the value.
  const std::size_t equals = lines[1].find('=');
  if (equals != std::string::npos)
    read_value(lines[1].substr(equals + 1), adaptation.step_size);
  if (lines.size() == 2) return;

  // Line 3 is the metric's heading; the rows follow. A unit metric has a
  // heading and no rows.
  if (lines.size() < 4) return;
  const std::string& first_row = lines[3];
  const std::size_t commas
      = count_commas(first_row.data(), first_row.data() + first_row.size());
  if (commas == 0) return;

  // Entries missing from a short row stay zero.
  adaptation.metric.setZero(lines.size() - 3, commas + 1);
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::istringstream row(comment_text(lines[i]));
    std::string field;
    for (std::size_t j = 0; j <= commas && std::getline(row, field, ','); ++j)
      read_value(trim(field), adaptation.metric(i - 3, j));
  }
}

void velk_csv_reader::read_samples(std::istream& in,
                                   Eigen::Matrix<double, -1, -1>& samples,
                                   velk_csv_timing& timing,
                                   const std::vector<std::string>& names) {
  timing.warmup = 0;
  timing.sampling = 0;
  if (in.peek() == '#' || !in.good()) return;

  // First pass: the draws go into one buffer, each ended by a NUL so that
  // the conversion of a line's last field stops at the end of its line.
  std::string buffer;
  std::vector<std::size_t> line_starts;
  std::size_t expected_columns = 0;
  std::string line;
  while (in.good()) {
    std::getline(in, line);
    if (line.empty()) {
      if (in.eof() || in.fail()) break;
      continue;
    }
    if (line[0] == '#') {
      if (line.find("(Warm-up)") != std::string::npos)
        add_seconds(line, timing.warmup);
      else if (line.find("(Sampling)") != std::string::npos)
        add_seconds(line, timing.sampling);
      continue;
    }
    const std::size_t columns
        = count_commas(line.data(), line.data() + line.size()) + 1;
    if (line_starts.empty())
      expected_columns = columns;
    else if (columns != expected_columns)
      throw_width_mismatch(expected_columns, columns, line_starts.size() + 1);
    line_starts.push_back(buffer.size());
    buffer.append(line);
    buffer.push_back('\0');
  }
  if (line_starts.empty()) return;

  // Second pass, in place.
  samples.resize(static_cast<Eigen::Index>(line_starts.size()),
                 static_cast<Eigen::Index>(expected_columns));
  for (std::size_t i = 0; i < line_starts.size(); ++i) {
    const char* field = buffer.data() + line_starts[i];
    const char* line_end = buffer.data()
                           + (i + 1 < line_starts.size() ? line_starts[i + 1]
                                                         : buffer.size())
                           - 1;
    for (std::size_t j = 0; j < expected_columns; ++j) {
      if (!parse_field(field, line_end, samples(i, j)))
        throw_no_number(i + 1, j + 1, names, field, line_end);
      if (j + 1 < expected_columns) {
        field = static_cast<const char*>(
                    std::memchr(field, ',', line_end - field))
                + 1;
      }
    }
  }
}

}  // namespace io
}  // namespace velk
