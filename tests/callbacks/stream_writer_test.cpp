/*
 * Checks the text stream_writer puts on a stream it is given by reference, and when it flushes.
 * The table test covers the line format of each call, using a buffer that counts flushes. The
 * tests on numbers compare rows with what operator<< prints on a second stream set up the same
 * way. The last test makes several calls on one writer and checks the joined output.
 */
#include <velk/callbacks/stream_writer.hpp>

#include "counting_buffer.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velk::callbacks::stream_writer;
using velk::callbacks::writer;

// One call and its outcome. The prefix is set per case because it shows up in blank and text lines
// but not in names or values.
struct line_case {
  const char* label;
  std::string prefix;
  std::function<void(writer&)> write;
  std::string expected;
  int flushes;
};

// Empty vectors produce no newline and no flush, while empty text still produces a prefixed line.
// Text with an inner newline gets the prefix once, at its start, and one flush.
TEST(stream_writer, writes_each_operation_in_its_line_format) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<line_case> cases = {
      {"names", "# ",
       [](writer& w) { w(std::vector<std::string>{"lp__", "a", "b"}); },
       "lp__,a,b\n", 1},
      {"one name, no separator", "# ",
       [](writer& w) { w(std::vector<std::string>{"x"}); }, "x\n", 1},
      {"names are not quoted", "",
       [](writer& w) { w(std::vector<std::string>{"a,b", "\"q\""}); },
       "a,b,\"q\"\n", 1},
      {"empty names", "# ",
       [](writer& w) { w(std::vector<std::string>{}); }, "", 0},
      {"values", "# ",
       [](writer& w) { w(std::vector<double>{1.5, -2, 3e-7}); },
       "1.5,-2,3e-07\n", 1},
      {"non-finite values", "",
       [inf](writer& w) { w(std::vector<double>{inf, -inf}); }, "inf,-inf\n",
       1},
      {"empty values", "# ", [](writer& w) { w(std::vector<double>{}); }, "",
       0},
      {"blank with prefix keeps its blank", "# ", [](writer& w) { w(); },
       "# \n", 1},
      {"blank without prefix", "", [](writer& w) { w(); }, "\n", 1},
      {"text with commas and newlines", "# ",
       [](writer& w) { w(std::string("a, b\nc")); }, "# a, b\nc\n", 1},
      {"empty text", "# ", [](writer& w) { w(std::string()); }, "# \n", 1},
      {"block is discarded", "# ",
       [](writer& w) {
         // The matrix has elements, so the empty output shows that the block was dropped and not
         // that there was nothing to print.
         Eigen::MatrixXd m = Eigen::MatrixXd::Ones(2, 3);
         w(m);
       },
       "", 0},
  };
  for (const auto& c : cases) {
    velk_test::counting_buffer buffer;
    std::ostream out(&buffer);
    stream_writer w(out, c.prefix);
    c.write(w);
    EXPECT_EQ(c.expected, buffer.str()) << c.label;
    EXPECT_EQ(c.flushes, buffer.flushes) << c.label;
  }
}

TEST(stream_writer, values_follow_the_precision_of_the_stream) {
  const std::vector<double> row = {3.14159265, 2718.28183};
  std::ostringstream plain;
  stream_writer(plain, "")(row);
  std::ostringstream three;
  // Precision counts significant digits here: at 3, 2718.28183 has exponent 3, which is not below
  // the precision, so it switches to 2.72e+03. At the default of 6 it stays 2718.28.
  three << std::setprecision(3);
  stream_writer(three, "")(row);
  EXPECT_EQ("3.14159,2718.28\n", plain.str());
  EXPECT_EQ("3.14,2.72e+03\n", three.str());
  EXPECT_EQ(3, three.precision());
}

// Rows of doubles are formatted without the stream's own number output
// when its format is the plain one: the characters must be the stream's
// own, for every precision the command line can ask for, for the values
// that change notation or digits (powers of ten at the switch to exponent
// form, rounding that carries, subnormals, signed zeros and non-finite
// values), and for streams whose flags take the stream's own path.
TEST(stream_writer, rows_come_out_as_the_stream_formats_each_value) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // At precision 6, 1e5 prints as 100000 but 1e6 as 1e+06, and 999999.5 rounds up to a seventh
  // digit and so also becomes 1e+06. At one digit 2.5 is a tie. The comparison is on text, so nan
  // and the sign of zero can be checked.
  const std::vector<double> row = {
      0.0, -0.0, 1, -1, 0.1, 1.0 / 3, -2.0 / 3, 9.9999995, 99999.95, 999999.5,
      1e5, 1e6, 1e-4, 1e-5, 0.00012345678, 123456789012345678.0, 6.02214076e23,
      -1.602176634e-19, std::numeric_limits<double>::max(),
      std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::epsilon(), inf, -inf, nan, -nan, 0.5, 2.5,
      1.5e-300, 7e22};
  std::vector<std::function<void(std::ostream&)>> formats;
  // Precision 0 is treated as 1 in this notation, and 17 digits are enough to identify a double.
  // The lambda captures the precision by value because it runs after this loop has ended.
  for (int precision : {0, 1, 2, 6, 9, 15, 17, 18, 25, 40, 41, 60})
    formats.push_back(
        [precision](std::ostream& s) { s.precision(precision); });
  formats.push_back([](std::ostream& s) { s << std::fixed; });
  formats.push_back([](std::ostream& s) { s << std::scientific; });
  formats.push_back([](std::ostream& s) { s << std::showpos; });
  formats.push_back([](std::ostream& s) { s << std::showpoint; });
  formats.push_back([](std::ostream& s) { s << std::uppercase; });
  formats.push_back([](std::ostream& s) { s << std::hexfloat; });
  // Both streams get the same format, then one prints through operator<< and the other through the
  // writer. In a failure message, formats 0 to 11 are the precisions in list order and 12 to 17
  // are the flags from fixed to hexfloat.
  for (std::size_t f = 0; f < formats.size(); ++f) {
    std::ostringstream expected;
    formats[f](expected);
    for (std::size_t i = 0; i < row.size(); ++i)
      expected << row[i] << (i + 1 < row.size() ? ',' : '\n');
    std::ostringstream out;
    formats[f](out);
    stream_writer(out, "")(row);
    EXPECT_EQ(expected.str(), out.str()) << "format " << f;
  }
}

// A row longer than any one buffer of formatted values comes out whole.
TEST(stream_writer, a_long_row_comes_out_whole) {
  std::vector<double> row;
  std::ostringstream expected;
  expected.precision(18);
  for (int i = 0; i < 5000; ++i) {
    // The exponent runs from 0 down to -39 and starts again, which varies the magnitude. Dividing
    // by 3 gives long fractions: i = 0 yields 1/3, printed with all 18 digits.
    row.push_back(std::ldexp(1.0 + i, -i % 40) / 3);
    expected << row.back() << (i + 1 < 5000 ? ',' : '\n');
  }
  std::ostringstream out;
  out.precision(18);
  stream_writer(out, "")(row);
  EXPECT_EQ(expected.str(), out.str());
}

// The prefix belongs to single lines, so the names and values between the two prefixed lines stay
// bare.
TEST(stream_writer, lines_follow_one_another) {
  std::ostringstream out;
  stream_writer w(out, "# ");
  w(std::string("Adaptation terminated"));
  w(std::vector<std::string>{"a", "b"});
  w(std::vector<double>{1, 2});
  w();
  EXPECT_EQ("# Adaptation terminated\na,b\n1,2\n# \n", out.str());
}

}  // namespace
