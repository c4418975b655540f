#include <velk/callbacks/stream_writer.hpp>

#include "counting_buffer.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <functional>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using velk::callbacks::stream_writer;
using velk::callbacks::writer;

struct line_case {
  const char* label;
  std::string prefix;
  std::function<void(writer&)> write;
  std::string expected;
  int flushes;
};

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
  three << std::setprecision(3);
  stream_writer(three, "")(row);
  EXPECT_EQ("3.14159,2718.28\n", plain.str());
  EXPECT_EQ("3.14,2.72e+03\n", three.str());
  EXPECT_EQ(3, three.precision());
}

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
