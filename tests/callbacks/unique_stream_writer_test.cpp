/*
 * Drives a writer that owns an std::ofstream and compares the exact text on disk with literal
 * strings or, for blocks, with Eigen's own output. A typical test hands a stream on a temp_file's
 * path to the writer, writes through it and reads the path back with content(). That second read
 * sees only what has left the stream's buffer, so a test must flush or end the writer's scope
 * first, unless the unflushed state is what it checks. Declaring the temp_file before the writer
 * closes the stream before the path is removed.
 */
#include <velk/callbacks/unique_stream_writer.hpp>

#include "expect_harmless.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using file_writer = velk::callbacks::unique_stream_writer<std::ofstream>;
using velk::callbacks::writer;
using velk_test::temp_file;

std::unique_ptr<std::ofstream> open(const temp_file& file) {
  return std::make_unique<std::ofstream>(file.path());
}

// A write to perform and the text it should add to the file. The label goes into failure messages,
// since the cases share one loop.
struct file_case {
  const char* label;
  std::function<void(file_writer&)> write;
  std::string expected;
};

TEST(unique_stream_writer, writes_each_operation_in_its_line_format) {
  const std::vector<file_case> cases = {
      {"names without prefix",
       [](file_writer& w) { w(std::vector<std::string>{"lp__", "theta"}); },
       "lp__,theta\n"},
      {"empty names", [](file_writer& w) { w(std::vector<std::string>{}); },
       ""},
      {"values without prefix",
       [](file_writer& w) { w(std::vector<double>{-1.25, 0, 7}); },
       "-1.25,0,7\n"},
      {"one value", [](file_writer& w) { w(std::vector<double>{2}); }, "2\n"},
      {"empty values", [](file_writer& w) { w(std::vector<double>{}); }, ""},
      {"blank line keeps the prefix's blank", [](file_writer& w) { w(); },
       "# \n"},
      {"text line",
       [](file_writer& w) { w(std::string("Step size = 0.8, ok\nnext")); },
       "# Step size = 0.8, ok\nnext\n"},
      {"write_vector of strings",
       [](file_writer& w) {
         w.write_vector(std::vector<std::string>{"a", "b"});
       },
       "a,b\n"},
      {"block of 2 rows and 3 columns, one line per column",
       [](file_writer& w) {
         Eigen::MatrixXd m(2, 3);
         // The comma initialiser fills row by row, giving rows 1 2 3 and 4 5 6. The writer puts a
         // column on a line, so the first line holds 1 and 4.
         m << 1, 2, 3, 4, 5, 6;
         w(m);
       },
       "1, 4\n2, 5\n3, 6\n"},
      {"block of one row",
       [](file_writer& w) {
         Eigen::MatrixXd m(1, 2);
         m << 0.5, -0.5;
         w(m);
       },
       "0.5\n-0.5\n"},
      {"block without rows",
       [](file_writer& w) {
         // Three columns of no entries must give no text at all, not three empty lines.
         Eigen::MatrixXd m(0, 3);
         w(m);
       },
       ""},
      {"block without columns",
       [](file_writer& w) {
         Eigen::MatrixXd m(4, 0);
         w(m);
       },
       ""},
      {"block of a larger matrix, with its outer stride",
       [](file_writer& w) {
         Eigen::MatrixXd m(3, 3);
         m << 1, 2, 3, 4, 5, 6, 7, 8, 9;
         // The sub-block holds rows 5 6 and 8 9, but its columns lie three doubles apart in
         // memory, not two. Code that took the data as contiguous would print wrong numbers from
         // the second column on.
         w(m.block(1, 1, 2, 2));
       },
       "5, 8\n6, 9\n"},
  };
  for (const auto& c : cases) {
    temp_file file;
    {
      // The inner scope destroys the writer, and with it the stream, before the file is read.
      // Without it the block cases would find their text still in the buffer.
      file_writer w(open(file), "# ");
      c.write(w);
      EXPECT_FALSE(w.failed()) << c.label;
    }
    EXPECT_EQ(c.expected, file.content()) << c.label;
  }
}

TEST(unique_stream_writer, lines_are_flushed_and_blocks_are_not) {
  temp_file file;
  file_writer w(open(file), "# ");
  w(std::string("header"));
  EXPECT_EQ("# header\n", file.content());
  w(std::vector<double>{1, 2});
  EXPECT_EQ("# header\n1,2\n", file.content());

  Eigen::MatrixXd m(1, 2);
  m << 3, 4;
  w(m);
  // The two lines of the block sit in the stream's buffer, and the blank line that follows pushes
  // them out together with itself.
  EXPECT_EQ("# header\n1,2\n", file.content()) << "a block is not flushed";
  w();
  EXPECT_EQ("# header\n1,2\n3\n4\n# \n", file.content());
}

TEST(unique_stream_writer, keeps_the_format_the_opener_gave_the_stream) {
  temp_file file;
  auto stream = open(file);
  // Moving the unique_ptr hands over ownership but leaves the stream object where it is, so raw
  // stays valid as long as the writer lives. The checks through it therefore stay inside the inner
  // scope.
  std::ofstream* raw = stream.get();
  *raw << std::setprecision(3);
  {
    file_writer w(std::move(stream), "");
    w(std::vector<double>{3.14159265, 1234.5678});
    Eigen::MatrixXd m(2, 1);
    m << 2.7182818, 1.0 / 3;
    w(m);
    EXPECT_EQ(3, raw->precision());
    EXPECT_EQ(0, raw->width());
    EXPECT_EQ(' ', raw->fill());
  }
  // Three significant digits apply to rows and blocks alike: 1234.5678 becomes 1.23e+03 and 1.0 /
  // 3 becomes 0.333.
  EXPECT_EQ("3.14,1.23e+03\n2.72, 0.333\n", file.content());
}

TEST(unique_stream_writer, without_a_stream_does_nothing) {
  file_writer w(std::unique_ptr<std::ofstream>(), "# ");
  writer& base = w;
  Eigen::MatrixXd m = Eigen::MatrixXd::Ones(2, 2);
  velk_test::expect_harmless({
      {"names", [&] { base(std::vector<std::string>{"a"}); }},
      {"values", [&] { base(std::vector<double>{1}); }},
      {"blank line", [&] { base(); }},
      {"text", [&] { base(std::string("text")); }},
      {"block", [&] { base(m); }},
      {"vector", [&] { w.write_vector(std::vector<std::string>{"b"}); }},
  });
  // Having no stream counts as being switched off, not as a failure.
  EXPECT_FALSE(w.failed());
}

TEST(unique_stream_writer, moves_keep_writing_to_the_same_file) {
  temp_file first;
  temp_file second;
  std::vector<file_writer> writers;
  writers.emplace_back(open(first), "# ");
  writers.emplace_back(open(second), "# ");
  // Growing the vector relocates the writers already in it, so the first two must carry their open
  // streams along.
  writers.emplace_back(std::unique_ptr<std::ofstream>(), "");
  writers[0](std::string("one"));
  writers[1](std::string("two"));
  writers[2](std::string("none"));
  // Destroys the writers, which closes both files before they are read.
  writers.clear();
  EXPECT_EQ("# one\n", first.content());
  EXPECT_EQ("# two\n", second.content());
}

// A full disk: /dev/full takes the open and refuses every write.
TEST(unique_stream_writer, failed_reports_a_line_that_did_not_reach_the_disk) {
  file_writer w(std::make_unique<std::ofstream>("/dev/full"), "# ");
  ASSERT_FALSE(w.failed());
  // A text line is flushed as it is written, so the refusal by the device shows up at once.
  w(std::string("lost"));
  EXPECT_TRUE(w.failed());
  w(std::string("still lost"));
  EXPECT_TRUE(w.failed()) << "a failure stays reported";
}

TEST(unique_stream_writer, failed_reports_a_block_still_in_the_buffer) {
  file_writer w(std::make_unique<std::ofstream>("/dev/full"), "");
  Eigen::MatrixXd m = Eigen::MatrixXd::Ones(2, 2);
  w(m);
  // The block's few bytes fit in the buffer and nothing has flushed them, so the stream still
  // looks good at this point. failed() has to push them out itself to learn of the error.
  EXPECT_TRUE(w.failed());
}

// A table written straight to the stream, between the writer's own lines.
TEST(unique_stream_writer, get_stream_is_the_owned_stream) {
  temp_file file;
  file_writer w(open(file), "# ");
  w(std::string("header"));
  ASSERT_NE(nullptr, w.get_stream());
  *w.get_stream() << "lp__,g_x\n1,2\n";
  w(std::string("end"));
  EXPECT_FALSE(w.failed());
  file_writer none{std::unique_ptr<std::ofstream>()};
  EXPECT_EQ(nullptr, none.get_stream());

  file_writer full(std::make_unique<std::ofstream>("/dev/full"), "# ");
  *full.get_stream() << "lp__,g_x\n";
  EXPECT_TRUE(full.failed());
  w.get_stream()->flush();
  EXPECT_EQ("# header\nlp__,g_x\n1,2\n# end\n", file.content());
}

TEST(unique_stream_writer, failed_reports_a_file_that_did_not_open) {
  file_writer w(
      std::make_unique<std::ofstream>("/nonexistent-velk-dir/output.csv"),
      "# ");
  w(std::vector<double>{1, 2});
  EXPECT_TRUE(w.failed());
}

}  // namespace

// A block is written straight from its columns, as Eigen's own formatting
// of the transposed block with the writer's format would write it, under
// every stream format.
TEST(unique_stream_writer, blocks_match_the_transposed_eigen_format) {
  // The newline is the row suffix, not the row separator, so the last row ends with one too.
  const Eigen::IOFormat format(Eigen::StreamPrecision, Eigen::DontAlignCols,
                               ", ", "", "", "\n", "", "", ' ');
  Eigen::MatrixXd m(3, 4);
  // Values chosen for formatting edges: a negative zero, huge and tiny exponents, and 9.999999,
  // which prints as 10 at the default six digits.
  m << 1.0 / 3, -2.5e-300, 1e21, 0, -0.0, 123456.789, 7, 1.5e-7, 42, -1e100,
      2.0 / 3, 9.999999;
  // Fixed notation writes -1e100 with all its 101 integer digits, so one number can take over a
  // hundred characters. Precision 0 in the default notation counts as one digit, making 123456.789
  // print as 1e+05.
  const std::vector<std::function<void(std::ostream&)>> formats = {
      [](std::ostream&) {},
      [](std::ostream& s) { s << std::setprecision(3); },
      [](std::ostream& s) { s << std::setprecision(17); },
      [](std::ostream& s) { s << std::setprecision(0); },
      [](std::ostream& s) { s << std::scientific << std::setprecision(4); },
      [](std::ostream& s) { s << std::fixed; },
      [](std::ostream& s) { s << std::showpos; },
  };
  for (std::size_t i = 0; i < formats.size(); ++i) {
    std::ostringstream expected;
    formats[i](expected);
    expected << m.transpose().format(format);
    expected << m.rightCols(1).transpose().format(format);
    temp_file file;
    {
      auto stream = open(file);
      formats[i](*stream);
      file_writer w(std::move(stream), "");
      w(m);
      w(m.rightCols(1));
    }
    EXPECT_EQ(expected.str(), file.content()) << "format " << i;
  }
}

// The owner hears of the first row of values or block with a value, once,
// before it reaches the stream; names, comment lines and empty rows or
// blocks are not values.
TEST(unique_stream_writer, on_first_values_is_called_before_the_first_values) {
  Eigen::MatrixXd block(2, 1);
  block << 1, 2;
  Eigen::MatrixXd empty(2, 0);
  const std::vector<file_case> cases = {
      {"a row", [](file_writer& w) { w(std::vector<double>{1}); }, "1\n"},
      {"a block", [&](file_writer& w) { w(block); }, "1, 2\n"},
      {"names, text, blank line, empty row and block",
       [&](file_writer& w) {
         w(std::vector<std::string>{"x"});
         w.write_vector(std::vector<std::string>{"y"});
         w(std::string("text"));
         w();
         w(std::vector<double>{});
         w(empty);
       },
       ""},
  };
  for (const auto& c : cases) {
    temp_file file;
    file_writer w(open(file), "# ");
    int calls = 0;
    // A marker that cannot match the file's text, so a hook that never ran is told apart from one
    // that saw an empty file.
    std::string seen = "not called";
    w.on_first_values([&] {
      ++calls;
      // Brings everything written so far to disk, so that content() shows exactly what preceded
      // the first values.
      w.get_stream()->flush();
      seen = file.content();
    });
    w(std::string("header"));
    c.write(w);
    // These values follow in every case: they trigger the hook where the case wrote none, and must
    // not trigger it again where it did.
    w(std::vector<double>{3});
    w(block);
    EXPECT_EQ(1, calls) << c.label;
    // The hook ran before the first values, after everything else.
    const std::string content = file.content();
    // Cuts the file just before the first values. For the row case the search is for "1\n3\n",
    // leaving "# header\n"; for the case without values it is for "3\n", leaving the header, names
    // and comment lines.
    EXPECT_EQ(content.substr(0, content.find(c.expected + "3\n")), seen)
        << c.label;
  }
}
