#ifndef VELK_CALLBACKS_JSON_WRITER_HPP
#define VELK_CALLBACKS_JSON_WRITER_HPP

#include <velk/callbacks/structured_writer.hpp>

#include <Eigen/Core>

#include <charconv>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace velk {
namespace callbacks {

// A structured writer that prints one indented JSON object per stream.
// Owns its stream, which may be null: then every operation does nothing.
// Never flushes; the output is complete once the writer is destroyed.
// Infinities and NaN are written as the bare tokens Inf, -Inf and NaN; other
// doubles at the stream's precision, or in their shortest exact form once
// write_shortest_doubles() was called.
template <typename Stream, typename Deleter = std::default_delete<Stream>>
class json_writer : public structured_writer {
 public:
  explicit json_writer(std::unique_ptr<Stream, Deleter>&& output)
      : output_stream(std::move(output)) {}

  // A moved writer starts afresh: only the stream changes hands.
  json_writer(json_writer&& other) noexcept
      : output_stream(std::move(other.output_stream)),
        shortest_doubles(other.shortest_doubles) {}
  json_writer& operator=(json_writer&& other) noexcept {
    output_stream = std::move(other.output_stream);
    shortest_doubles = other.shortest_doubles;
    member_written = false;
    record_depth = 0;
    return *this;
  }
  json_writer(const json_writer&) = delete;
  json_writer& operator=(const json_writer&) = delete;

  void begin_record() override {
    if (!output_stream) return;
    write_sep();
    *output_stream << "{";
    ++record_depth;
    member_written = false;
  }

  void begin_record(const std::string& key) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    *output_stream << "{";
    ++record_depth;
    member_written = false;
  }

  void end_record() override {
    if (!output_stream) return;
    --record_depth;
    *output_stream << '\n';
    write_indent();
    *output_stream << "}";
    if (record_depth <= 0)
      *output_stream << '\n';
    else
      member_written = true;
  }

  void write(const std::string& key) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    *output_stream << "null";
  }

  void write(const std::string& key, const std::string& value) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    write_quoted(value);
  }

  void write(const std::string& key, bool value) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    *output_stream << (value ? "true" : "false");
  }

  void write(const std::string& key, int value) override {
    write_int_like(key, value);
  }
  void write(const std::string& key, std::size_t value) override {
    write_int_like(key, value);
  }
  void write(const std::string& key, long long value) override {
    write_int_like(key, value);
  }
  void write(const std::string& key, unsigned int value) override {
    write_int_like(key, value);
  }

  void write(const std::string& key, double value) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    write_value(value);
  }

  void write(const std::string& key, std::complex<double> value) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    write_complex(value);
  }

  void write(const std::string& key,
             const std::vector<double>& values) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    write_list(values.size(), [&](std::size_t i) { write_value(values[i]); });
  }

  void write(const std::string& key,
             const std::vector<std::string>& values) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    write_list(values.size(), [&](std::size_t i) { write_quoted(values[i]); });
  }

  void write(const std::string& key,
             const std::vector<std::complex<double>>& values) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    write_list(values.size(),
               [&](std::size_t i) { write_complex(values[i]); });
  }

  void write(const std::string& key, const std::vector<int>& values) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    write_list(values.size(),
               [&](std::size_t i) { *output_stream << values[i]; });
  }

  // Row by row, each row a bracketed list, all on one line.
  void write(const std::string& key,
             const Eigen::Matrix<double, -1, -1>& values) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    write_list(static_cast<std::size_t>(values.rows()), [&](std::size_t i) {
      write_list(static_cast<std::size_t>(values.cols()), [&](std::size_t j) {
        write_value(values(i, j));
      });
    });
  }

  void write(const std::string& key,
             const Eigen::Matrix<double, -1, 1>& values) override {
    write_eigen_vector(key, values);
  }

  void write(const std::string& key,
             const Eigen::Matrix<double, 1, -1>& values) override {
    write_eigen_vector(key, values);
  }

  // A null pointer carries no text and is written as null.
  void write(const std::string& key, const char* value) override {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    if (value == nullptr)
      *output_stream << "null";
    else
      write_quoted(std::string(value));
  }

  // From now on every finite double is written in the shortest decimal form
  // that reads back as the same double, whatever the stream's precision: a
  // record of settings must give back the values that ran.
  void write_shortest_doubles() { shortest_doubles = true; }

  // Whether a write to the owned stream has failed at any point since it
  // was opened (a full disk, a file that never opened). The stream is
  // flushed first, so output still in its buffer is tested too. A writer
  // without a stream never fails.
  bool failed() const {
    if (!output_stream) return false;
    output_stream->flush();
    return output_stream->fail();
  }

  // The comma that ends the previous member of the open record, if any,
  // then the newline that starts this one.
  void write_sep() {
    if (!output_stream) return;
    if (member_written)
      *output_stream << ",";
    else
      member_written = true;
    *output_stream << '\n';
  }

  // Two blanks per open record, then "key" : .
  void write_key(const std::string& key) {
    if (!output_stream) return;
    write_indent();
    *output_stream << '"' << process_string(key) << "\" : ";
  }

  void write_value(double x) {
    if (!output_stream) return;
    if (std::fabs(x) > std::numeric_limits<double>::max())
      *output_stream << (x > 0 ? "Inf" : "-Inf");
    else if (std::isnan(x))
      *output_stream << "NaN";
    else if (shortest_doubles)
      write_shortest(x);
    else
      *output_stream << x;
  }

  template <typename T>
  void write_int_like(const std::string& key, T value) {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    *output_stream << value;
  }

  // JSON string escaping. Characters with a two-character escape get it;
  // every other byte below 0x20 becomes \u00XX, since JSON allows no raw
  // control characters inside a string. Well-formed UTF-8 sequences are
  // copied unchanged; a byte that starts none (a Latin-1 file name, a cut
  // sequence) becomes \ufffd, the replacement character, since JSON text
  // must be UTF-8.
  std::string process_string(const std::string& text) const {
    static constexpr char chars_to_escape[] = "\\\"/\b\f\n\r\t";
    static constexpr char chars_to_replace[] = "\\\"/bfnrt";
    static constexpr char hex_digits[] = "0123456789abcdef";
    constexpr std::size_t n_escapes = sizeof(chars_to_escape) - 1;

    auto short_escape = [&](char c) {
      return static_cast<const char*>(
          std::memchr(chars_to_escape, c, n_escapes));
    };

    // Sizes the result exactly so it is built in one buffer.
    std::size_t length = 0;
    bool changed = false;
    for (std::size_t i = 0; i < text.size();) {
      const auto byte = static_cast<unsigned char>(text[i]);
      std::size_t step = 1;
      if (short_escape(text[i]) != nullptr) {
        length += 2;
      } else if (byte < 0x20) {
        length += 6;
      } else if (byte < 0x80) {
        length += 1;
      } else if ((step = utf8_length(text, i)) > 0) {
        length += step;
      } else {
        step = 1;
        length += 6;
        changed = true;
      }
      i += step;
    }
    if (!changed && length == text.size()) return text;

    std::string escaped;
    escaped.reserve(length);
    for (std::size_t i = 0; i < text.size();) {
      const char c = text[i];
      const char* found = short_escape(c);
      const auto byte = static_cast<unsigned char>(c);
      std::size_t step = 1;
      if (found != nullptr) {
        escaped += '\\';
        escaped += chars_to_replace[found - chars_to_escape];
      } else if (byte < 0x20) {
        escaped += "\\u00";
        escaped += hex_digits[byte >> 4];
        escaped += hex_digits[byte & 0xF];
      } else if (byte < 0x80) {
        escaped += c;
      } else if ((step = utf8_length(text, i)) > 0) {
        escaped.append(text, i, step);
      } else {
        step = 1;
        escaped += "\\ufffd";
      }
      i += step;
    }
    return escaped;
  }

  // Bytes in the well-formed UTF-8 sequence that starts at text[i] (a byte
  // of 0x80 or more), 0 when none starts there: no overlong forms, no
  // surrogates, nothing above U+10FFFF.
  static std::size_t utf8_length(const std::string& text, std::size_t i) {
    auto at = [&](std::size_t k) {
      return static_cast<unsigned char>(text[k]);
    };
    const unsigned char lead = at(i);
    std::size_t n = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      n = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      n = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return 0;
    }
    if (i + n > text.size() || at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
      if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
  }

 private:
  void write_indent() {
    for (int i = 0; i < record_depth; ++i) *output_stream << "  ";
  }

  void write_shortest(double x) {
    // 24 characters hold the longest shortest form, -2.2250738585072014e-308.
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, x);
    output_stream->write(text, end.ptr - text);
  }

  void write_quoted(const std::string& text) {
    *output_stream << '"' << process_string(text) << '"';
  }

  void write_complex(const std::complex<double>& value) {
    *output_stream << "[";
    write_value(value.real());
    *output_stream << ", ";
    write_value(value.imag());
    *output_stream << "]";
  }

  // "[ ", the elements separated by ", ", " ]"; so an empty list is "[  ]".
  template <typename F>
  void write_list(std::size_t size, F&& write_element) {
    *output_stream << "[ ";
    for (std::size_t i = 0; i < size; ++i) {
      if (i > 0) *output_stream << ", ";
      write_element(i);
    }
    *output_stream << " ]";
  }

  template <typename EigenVector>
  void write_eigen_vector(const std::string& key, const EigenVector& values) {
    if (!output_stream) return;
    write_sep();
    write_key(key);
    write_list(static_cast<std::size_t>(values.size()),
               [&](std::size_t i) { write_value(values(i)); });
  }

  std::unique_ptr<Stream, Deleter> output_stream;
  bool shortest_doubles = false;
  bool member_written = false;
  int record_depth = 0;
};

extern template class json_writer<std::ofstream>;
extern template class json_writer<std::ostream>;

}  // namespace callbacks
}  // namespace velk

#endif
