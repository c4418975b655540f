/*
 * Exercises the four static readers of velk_csv_reader, which share one input stream and take a
 * sampler output file apart in order: metadata, header, adaptation, then draws with timing. Each
 * reader has to stop where the next one begins, so many tests also look at what is left in the
 * stream. Tables cover odd spellings, limits of the number types and malformed rows. Fields are
 * often preset to unusual values, which makes it visible whether a call overwrote, reset or left
 * them.
 */
#include <velk/io/velk_csv_reader.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::io::velk_csv;
using velk::io::velk_csv_adaptation;
using velk::io::velk_csv_metadata;
using velk::io::velk_csv_reader;
using velk::io::velk_csv_timing;

// An output file as the command driver and the sampler write it.
const char* const sample_csv
    = "# model = korvex_model\n"
      "# method = sample (Default)\n"
      "#   sample\n"
      "#     num_samples = 200\n"
      "#     num_warmup = 150\n"
      "#     save_warmup = true\n"
      "#     thin = 2\n"
      "#     adapt\n"
      "#       engaged = true (Default)\n"
      "#     algorithm = hmc (Default)\n"
      "#       hmc\n"
      "#         engine = nuts (Default)\n"
      "#           nuts\n"
      "#             max_depth = 12\n"
      "#         metric = diag_e (Default)\n"
      "# id = 3\n"
      "# data\n"
      "#   file = input.json\n"
      "# init = 0.5\n"
      "# random\n"
      "#   seed = 42\n"
      "# output\n"
      "#   file = output.csv (Default)\n"
      "# velk_version_major = 2\n"
      "# velk_version_minor = 36\n"
      "# velk_version_patch = 1\n"
      "lp__,accept_stat__,theta\n"
      "# Adaptation terminated\n"
      "# Step size = 0.8\n"
      "# Diagonal elements of inverse mass matrix:\n"
      "# 1, 2, 3\n"
      "-7.5,0.9,0.25\n"
      "\n"
      "-6,1,-0.5\n"
      "# \n"
      "#  Elapsed Time: 0.25 seconds (Warm-up)\n"
      "#                0.5 seconds (Sampling)\n"
      "#                0.75 seconds (Total)\n"
      "# \n";

// Runs the whole sequence on one stream. The calls depend on the position left by the one before,
// so they must stay in file order.
TEST(velk_csv_reader, reads_a_whole_output_file) {
  std::istringstream in(sample_csv);
  velk_csv csv;
  velk_csv_reader::read_metadata(in, csv.metadata);
  // Fatal on failure, since the later readers would otherwise start at the wrong line and produce
  // misleading errors.
  ASSERT_TRUE(velk_csv_reader::read_header(in, csv.header));
  velk_csv_reader::read_adaptation(in, csv.adaptation);
  velk_csv_reader::read_samples(in, csv.samples, csv.timing);

  const velk_csv_metadata& m = csv.metadata;
  EXPECT_EQ(2, m.velk_version_major);
  EXPECT_EQ(36, m.velk_version_minor);
  EXPECT_EQ(1, m.velk_version_patch);
  EXPECT_EQ("korvex_model", m.model);
  // The sample has two file lines. The one under the data heading counts, and the later output.csv
  // under the output heading must not replace it.
  EXPECT_EQ("input.json", m.data_file);
  EXPECT_EQ("0.5", m.init);
  EXPECT_EQ(3u, m.chain_id);
  EXPECT_EQ(42u, m.seed);
  EXPECT_FALSE(m.random_seed);
  EXPECT_EQ(200u, m.num_samples);
  EXPECT_EQ(150u, m.num_warmup);
  EXPECT_TRUE(m.save_warmup);
  EXPECT_EQ(2u, m.thin);
  // The sample has no append_samples line, so this is the default showing through.
  EXPECT_FALSE(m.append_samples);
  // The line reads 'sample (Default)'; the marker is stripped before the value is stored.
  EXPECT_EQ("sample", m.method);
  EXPECT_EQ("hmc", m.algorithm);
  EXPECT_EQ("nuts", m.engine);
  EXPECT_EQ(12, m.max_depth);

  EXPECT_EQ((std::vector<std::string>{"lp__", "accept_stat__", "theta"}),
            csv.header);
  EXPECT_DOUBLE_EQ(0.8, csv.adaptation.step_size);
  // Diagonal elements arrive as a matrix with a single row, here 1 by 3. A dense metric has one
  // row per comment line instead.
  ASSERT_EQ(1, csv.adaptation.metric.rows());
  ASSERT_EQ(3, csv.adaptation.metric.cols());
  EXPECT_EQ(1, csv.adaptation.metric(0, 0));
  EXPECT_EQ(3, csv.adaptation.metric(0, 2));

  // The blank line between the two draws adds no row, and neither do the comments after them.
  ASSERT_EQ(2, csv.samples.rows());
  ASSERT_EQ(3, csv.samples.cols());
  EXPECT_EQ(-7.5, csv.samples(0, 0));
  EXPECT_EQ(0.25, csv.samples(0, 2));
  EXPECT_EQ(-6, csv.samples(1, 0));
  EXPECT_EQ(-0.5, csv.samples(1, 2));
  // The Total line, 0.75, goes into neither of these two sums.
  EXPECT_EQ(0.25, csv.timing.warmup);
  EXPECT_EQ(0.5, csv.timing.sampling);
}

// Other tests rely on these defaults when they claim that a field was left alone, for example thin
// at 1 or step_size at 0.
TEST(velk_csv_reader, a_fresh_record_holds_the_defaults) {
  velk_csv csv;
  EXPECT_EQ(1u, csv.metadata.chain_id);
  EXPECT_EQ(1u, csv.metadata.thin);
  EXPECT_EQ(10, csv.metadata.max_depth);
  EXPECT_EQ(0u, csv.metadata.num_samples);
  EXPECT_FALSE(csv.metadata.random_seed);
  EXPECT_EQ(0, csv.adaptation.step_size);
  EXPECT_EQ(0, csv.adaptation.metric.size());
  EXPECT_EQ(0, csv.samples.size());
  EXPECT_EQ(0, csv.timing.warmup);
  EXPECT_EQ(0, csv.timing.sampling);
}

// A callable instead of an expected record, so that a row states just the fields it is about.
struct metadata_case {
  const char* label;
  std::string text;
  std::function<void(const velk_csv_metadata&)> check;
};

TEST(velk_csv_reader, metadata_lines) {
  // Expected result for a count too large for its type; the lambda captures it by value.
  const auto max_size = std::numeric_limits<std::size_t>::max();
  // Numbers behave as in formatted stream input. Reading stops at the first character that does
  // not fit, so 3.7 gives max_depth 3 and the seed 1e999... gives 1. A value outside the type
  // stores the nearest limit, text such as abc stores 0, and with nothing behind the equals sign
  // the field keeps its old value.
  const std::vector<metadata_case> cases = {
      {"thin", "# thin = 2\n",
       [](const velk_csv_metadata& m) { EXPECT_EQ(2u, m.thin); }},
      {"default marker removed", "# thin = 2 (Default)\n",
       [](const velk_csv_metadata& m) { EXPECT_EQ(2u, m.thin); }},
      {"seed clears random_seed", "# seed = 42\n",
       [](const velk_csv_metadata& m) {
         EXPECT_EQ(42u, m.seed);
         EXPECT_FALSE(m.random_seed);
       }},
      {"unknown key ignored", "# adapt_delta = 0.95\n# file = x.json\n",
       [](const velk_csv_metadata& m) {
         EXPECT_EQ(velk_csv_metadata().thin, m.thin);
         // A file line without the data heading before it does not name the data file.
         EXPECT_EQ("", m.data_file);
       }},
      {"save_warmup true", "# save_warmup = true\n",
       [](const velk_csv_metadata& m) { EXPECT_TRUE(m.save_warmup); }},
      {"save_warmup 1", "# save_warmup = 1\n",
       [](const velk_csv_metadata& m) { EXPECT_TRUE(m.save_warmup); }},
      {"save_warmup false", "# save_warmup = false\n",
       [](const velk_csv_metadata& m) { EXPECT_FALSE(m.save_warmup); }},
      {"append_samples true reads as false", "# append_samples = true\n",
       [](const velk_csv_metadata& m) { EXPECT_FALSE(m.append_samples); }},
      {"append_samples 1", "# append_samples = 1\n",
       [](const velk_csv_metadata& m) { EXPECT_TRUE(m.append_samples); }},
      {"later of num_samples and output_samples wins",
       "# num_samples = 100\n#   output_samples = 50\n",
       [](const velk_csv_metadata& m) { EXPECT_EQ(50u, m.num_samples); }},
      {"string fields trimmed", "#   method =   optimize   \n#  model = m\n",
       [](const velk_csv_metadata& m) {
         EXPECT_EQ("optimize", m.method);
         EXPECT_EQ("m", m.model);
       }},
      {"empty value with default marker", "# init =  (Default)\n",
       [](const velk_csv_metadata& m) { EXPECT_EQ("", m.init); }},
      {"data file", "# data\n#   file = input.json\n",
       [](const velk_csv_metadata& m) { EXPECT_EQ("input.json", m.data_file); }},
      {"data file keeps inner blanks", "# data\n#   file = my data.R\n",
       [](const velk_csv_metadata& m) { EXPECT_EQ("my data.R", m.data_file); }},
      {"empty default data file", "# data\n#   file =  (Default)\n",
       [](const velk_csv_metadata& m) { EXPECT_EQ("", m.data_file); }},
      {"data heading as last line", "# thin = 3\n# data\n",
       [](const velk_csv_metadata& m) {
         // The line after the heading is already the header here. It must stay in the stream,
         // which the check after the loop body's read confirms.
         EXPECT_EQ(3u, m.thin);
         EXPECT_EQ("", m.data_file);
       }},
      {"line after data heading is not applied by key",
       "# data\n#   thin = 7\n",
       [](const velk_csv_metadata& m) {
         // The line directly below the heading is taken as the heading's own. Its key is not file,
         // so it sets neither thin nor data_file.
         EXPECT_EQ(1u, m.thin);
         EXPECT_EQ("", m.data_file);
       }},
      // Formatted input decides what bad numbers leave.
      {"not a number gives 0", "# thin = abc\n# max_depth = x\n",
       [](const velk_csv_metadata& m) {
         EXPECT_EQ(0u, m.thin);
         EXPECT_EQ(0, m.max_depth);
       }},
      {"empty value leaves the field", "# thin = \n# id =\n",
       [](const velk_csv_metadata& m) {
         EXPECT_EQ(1u, m.thin);
         EXPECT_EQ(1u, m.chain_id);
       }},
      {"fraction for an int keeps the integer part", "# max_depth = 3.7\n",
       [](const velk_csv_metadata& m) { EXPECT_EQ(3, m.max_depth); }},
      {"huge numbers saturate", "# seed = 1e999999999999999999999999\n"
                                "# num_warmup = 99999999999999999999999999\n"
                                "# max_depth = -99999999999999999999\n",
       [max_size](const velk_csv_metadata& m) {
         EXPECT_EQ(1u, m.seed);
         EXPECT_EQ(max_size, m.num_warmup);
         EXPECT_EQ(std::numeric_limits<int>::min(), m.max_depth);
       }},
      {"lone hash and blank comment lines", "#\n# \n#    \n# thin = 4\n",
       [](const velk_csv_metadata& m) { EXPECT_EQ(4u, m.thin); }},
  };
  for (const auto& c : cases) {
    // The added header line is a sentinel: if the reader takes one line too many, the getline
    // below no longer finds it.
    std::istringstream in(c.text + "lp__\n");
    velk_csv_metadata m;
    // Preset to true, against the default, so that the seed row can observe the flag being
    // cleared.
    m.random_seed = true;
    velk_csv_reader::read_metadata(in, m);
    SCOPED_TRACE(c.label);
    c.check(m);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ("lp__", rest) << "the block ends at the first other line";
  }
}

TEST(velk_csv_reader, metadata_without_comments_is_untouched) {
  // The third text has a blank before the hash. A comment line must have the hash as its first
  // character, so this one is not metadata.
  for (const char* text : {"", "lp__,theta\n", " # thin = 2\n"}) {
    std::istringstream in(text);
    velk_csv_metadata m;
    m.model = "kept";
    velk_csv_reader::read_metadata(in, m);
    EXPECT_EQ("kept", m.model) << text;
    EXPECT_EQ(1u, m.thin) << text;
    // Stream buffer iterators read the raw remainder without regard to the stream's state flags,
    // so this works even after the end was reached. The extra parentheses keep the statement from
    // being parsed as a function declaration.
    std::string rest((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
    EXPECT_EQ(text, rest) << "nothing consumed";
  }
}

// Differs from '# id =' in the table above, which leaves its field alone: for the file line below
// a data heading the exception reaches the caller.
TEST(velk_csv_reader, data_file_line_ending_at_its_equals_sign) {
  std::istringstream in("# data\n#   file =\n");
  velk_csv_metadata m;
  EXPECT_THROW(velk_csv_reader::read_metadata(in, m), std::out_of_range);
}

struct header_case {
  const char* label;
  std::string text;
  std::vector<std::string> names;
};

TEST(velk_csv_reader, header_lines) {
  const std::vector<header_case> cases = {
      {"names trimmed", "lp__,accept_stat__, theta\n",
       {"lp__", "accept_stat__", "theta"}},
      {"one name", "lp__\n", {"lp__"}},
      {"trailing comma gives an empty name", "a,b,\n", {"a", "b", ""}},
      {"empty name inside", "a,,b\n", {"a", "", "b"}},
      {"carriage return trimmed", "a , b\r\n", {"a", "b"}},
      {"no newline at the end", "x,y", {"x", "y"}},
      {"indexed names", "beta.1,beta.2,log_lik.1.2\n",
       {"beta.1", "beta.2", "log_lik.1.2"}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    // Five old names, more than any row expects, so names left over from before the call would
    // make the comparison fail.
    std::vector<std::string> names = {"old", "old", "old", "old", "old"};
    EXPECT_TRUE(velk_csv_reader::read_header(in, names)) << c.label;
    EXPECT_EQ(c.names, names) << c.label;
  }
}

TEST(velk_csv_reader, header_must_start_with_a_letter) {
  // The first byte decides: a digit, hash, underscore, blank, line break or the lead byte of a
  // UTF-8 accented letter all make the line something other than a header.
  for (const char* text : {"", "1,2\n", "# comment\n", "_x,y\n", " a,b\n",
                           "\n", "\xc3\xa9t\xc3\xa9\n"}) {
    std::istringstream in(text);
    std::vector<std::string> names = {"kept"};
    EXPECT_FALSE(velk_csv_reader::read_header(in, names)) << text;
    // On refusal both the caller's names and the stream stay as they were, so the caller can still
    // read the same line in another way.
    EXPECT_EQ(std::vector<std::string>{"kept"}, names) << text;
    std::string rest((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
    EXPECT_EQ(text, rest) << "nothing consumed";
  }
}

// An empty metric stands for none read, and a step_size of -1 for a value the reader did not
// touch.
struct adaptation_case {
  const char* label;
  std::string text;
  double step_size;
  std::vector<std::vector<double>> metric;
};

TEST(velk_csv_reader, adaptation_blocks) {
  const double max = std::numeric_limits<double>::max();
  // The first metric row fixes the number of columns. With '1, 2, 3' first, '4, 5' becomes 4, 5, 0
  // and a lone hash becomes a row of zeros, while '3, 4, 5' under a row of two loses its 5. As the
  // first row, a lone hash leaves the metric empty, and so does a single value.
  const std::vector<adaptation_case> cases = {
      {"diagonal",
       "# Adaptation terminated\n# Step size = 0.8\n"
       "# Diagonal elements of inverse mass matrix:\n# 1, 2, 3\n",
       0.8,
       {{1, 2, 3}}},
      {"dense",
       "# Adaptation terminated\n# Step size = 0.5\n"
       "# Elements of inverse mass matrix:\n"
       "# 2, 0.5, 0\n# 0.5, 1, 0\n# 0, 0, 4\n",
       0.5,
       {{2, 0.5, 0}, {0.5, 1, 0}, {0, 0, 4}}},
      {"unit metric sets the step size only",
       "# Adaptation terminated\n# Step size = 1.25\n"
       "# No free parameters for unit metric\n",
       1.25,
       {}},
      {"step size only", "# Adaptation terminated\n# Step size = 2\n", 2, {}},
      {"one line", "# Adaptation terminated\n", -1, {}},
      {"metric of one value is not read",
       "# Adaptation terminated\n# Step size = 0.1\n# heading\n# 1.5\n", 0.1,
       {}},
      {"empty metric row ends the block",
       "# Adaptation terminated\n# Step size = 0.1\n# heading\n#\n# 1, 2\n",
       0.1,
       {}},
      {"missing entries are zero",
       "# Adaptation terminated\n# Step size = 0.3\n# heading\n"
       "# 1, 2, 3\n# 4, 5\n# 6, , 7\n#\n",
       0.3,
       {{1, 2, 3}, {4, 5, 0}, {6, 0, 7}, {0, 0, 0}}},
      {"extra entries are ignored",
       "# A\n# Step size = 0.3\n# heading\n# 1, 2\n# 3, 4, 5\n", 0.3,
       {{1, 2}, {3, 4}}},
      {"step size that is not a number gives 0",
       "# A\n# Step size = big\n", 0, {}},
      {"step size line without equals sign", "# A\n# Step size 0.8\n", -1,
       {}},
      {"huge numbers saturate",
       "# A\n# Step size = 1e400\n# heading\n# -1e400, 2\n", max,
       {{-max, 2}}},
      {"bad metric entries give 0", "# A\n# Step size = 1\n# h\n# x, 2\n", 1,
       {{0, 2}}},
  };
  for (const auto& c : cases) {
    // A draw follows every block; it must remain unread even where the metric was given up early
    // and comment lines were still to come.
    std::istringstream in(c.text + "-7,0.9,1\n");
    velk_csv_adaptation a;
    // No row contains a step size of -1, so finding it afterwards means that nothing was assigned.
    a.step_size = -1;
    velk_csv_reader::read_adaptation(in, a);
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.step_size, a.step_size);
    // Needed before the checks below, which look at metric[0] and so require at least one row.
    if (c.metric.empty()) {
      EXPECT_EQ(0, a.metric.size());
    } else {
      // The casts avoid comparing unsigned sizes with Eigen's signed ones. The size checks are
      // fatal because the loop would otherwise index outside the matrix.
      ASSERT_EQ(static_cast<long>(c.metric.size()), a.metric.rows());
      ASSERT_EQ(static_cast<long>(c.metric[0].size()), a.metric.cols());
      for (std::size_t i = 0; i < c.metric.size(); ++i)
        for (std::size_t j = 0; j < c.metric[i].size(); ++j)
          EXPECT_EQ(c.metric[i][j], a.metric(i, j)) << i << "," << j;
    }
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ("-7,0.9,1", rest) << "the block ends at the first draw";
  }
}

// The step size keeps its default of 0 and the stream its whole text, both at the end of input and
// in front of a draw.
TEST(velk_csv_reader, adaptation_without_comments_consumes_nothing) {
  for (const char* text : {"", "1,2\n"}) {
    std::istringstream in(text);
    velk_csv_adaptation a;
    velk_csv_reader::read_adaptation(in, a);
    EXPECT_EQ(0, a.step_size);
    std::string rest((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
    EXPECT_EQ(text, rest);
  }
}

// With no draws in between, the timing comments directly follow the adaptation comments and are
// consumed along with them. Reading the samples then finds the end of input, so both times stay 0.
TEST(velk_csv_reader, only_comments_after_the_header) {
  std::istringstream in(
      "lp__,theta\n"
      "# Adaptation terminated\n# Step size = 0.8\n"
      "#  Elapsed Time: 0.25 seconds (Warm-up)\n"
      "#                0.5 seconds (Sampling)\n");
  velk_csv csv;
  ASSERT_TRUE(velk_csv_reader::read_header(in, csv.header));
  velk_csv_reader::read_adaptation(in, csv.adaptation);
  velk_csv_reader::read_samples(in, csv.samples, csv.timing);
  EXPECT_EQ(0.8, csv.adaptation.step_size);
  EXPECT_EQ(0, csv.samples.rows());
  EXPECT_EQ(0, csv.samples.cols());
  EXPECT_EQ(0, csv.timing.warmup);
  EXPECT_EQ(0, csv.timing.sampling);
}

// Each row has at least one draw, which the test relies on when it takes the column count from
// draws[0].
struct samples_case {
  const char* label;
  std::string text;
  std::vector<std::vector<double>> draws;
  double warmup;
  double sampling;
};

TEST(velk_csv_reader, draws_and_timing) {
  // Times of the same kind are summed, 1 and 2 giving 3, and the word seconds may be absent.
  // Fields are trimmed and converted from their start, so '1.5abc' gives 1.5 and '2 3' gives 2.
  // Neither comments nor blank lines among the draws become rows.
  const std::vector<samples_case> cases = {
      {"draws with a blank line between",
       "1,2,3\n\n4,5,6\n"
       "#  Elapsed Time: 0.25 seconds (Warm-up)\n"
       "#                0.5 seconds (Sampling)\n"
       "#                0.75 seconds (Total)\n",
       {{1, 2, 3}, {4, 5, 6}},
       0.25,
       0.5},
      {"no newline at the end", "1,2\n3,4", {{1, 2}, {3, 4}}, 0, 0},
      {"comment lines among draws", "1\n# note\n2\n#\n", {{1}, {2}}, 0, 0},
      {"timing lines add up",
       "1\n#  Elapsed Time: 1 seconds (Warm-up)\n"
       "#  Elapsed Time: 2 seconds (Warm-up)\n",
       {{1}},
       3,
       0},
      {"timing without seconds word",
       "1\n#  Elapsed Time: 1.5 (Sampling)\n", {{1}}, 0, 1.5},
      {"timing that is not a number adds 0",
       "1\n#  Elapsed Time: soon seconds (Warm-up)\n", {{1}}, 0, 0},
      {"timing line of exactly 17 characters",
       "1\n# (Warm-up)      \n", {{1}}, 0, 0},
      {"fields trimmed, carriage returns too", " 1 ,\t2\r\n3,4\r\n",
       {{1, 2}, {3, 4}},
       0,
       0},
      {"text after a number is ignored", "1.5abc,2 3\n", {{1.5, 2}}, 0, 0},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    Eigen::MatrixXd samples;
    velk_csv_timing timing;
    // Not zero, so that a missing reset shows: the row that adds 1 and 2 must end at 3, not at 12.
    timing.warmup = 9;
    timing.sampling = 9;
    velk_csv_reader::read_samples(in, samples, timing);
    SCOPED_TRACE(c.label);
    ASSERT_EQ(static_cast<long>(c.draws.size()), samples.rows());
    ASSERT_EQ(static_cast<long>(c.draws[0].size()), samples.cols());
    for (std::size_t i = 0; i < c.draws.size(); ++i)
      for (std::size_t j = 0; j < c.draws[i].size(); ++j)
        EXPECT_EQ(c.draws[i][j], samples(i, j)) << i << "," << j;
    EXPECT_EQ(c.warmup, timing.warmup);
    EXPECT_EQ(c.sampling, timing.sampling);
  }
}

// For a NaN the test asks isnan, because NaN compares unequal even to itself.
struct field_case {
  const char* label;
  std::string field;
  double expected;  // NaN: expect NaN
};

TEST(velk_csv_reader, draw_fields_beyond_double) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double max = std::numeric_limits<double>::max();
  // Beyond the range of double there are two outcomes: 1e400 becomes infinity, 1e5000 becomes NaN
  // whatever its sign. The largest double is about 1.79769313486231571e308 and rounding upward
  // starts near 1.79769313486231581e308, so 1.7976931348623158e308 still rounds down to it and
  // 1.8e308 does not. The hexadecimal 0x1p3 is 1 times 2 to the power 3, hence 8.
  const std::vector<field_case> cases = {
      {"beyond long double", "1e5000", nan},
      {"beyond long double, negative", "-1e5000", nan},
      {"beyond double", "1e400", inf},
      {"beyond double, negative", "-1e400", -inf},
      {"just past the largest double rounds down to it",
       "1.7976931348623158e308", max},
      {"largest double as written", "1.7976931348623157e+308", max},
      {"past the rounding point of the largest double", "1.8e308", inf},
      {"below the smallest double", "1e-400", 0},
      {"nan", "nan", nan},
      {"inf", "inf", inf},
      {"-inf", "-inf", -inf},
      {"plain", "-0.125", -0.125},
      {"nearest double of a decimal", "0.1", 0.1},
      {"seventeen digits", "-1.2345678901234567", -1.2345678901234567},
      {"subnormal", "4.9406564584124654e-324", 4.9406564584124654e-324},
      {"leading plus", "+1.5", 1.5},
      {"hexadecimal", "0x1p3", 8},
      {"exponent without digits after the mantissa", "2e", 2},
  };
  for (const auto& c : cases) {
    // The second field checks that converting an unusual first field neither shifts nor swallows
    // what follows the comma.
    std::istringstream in(c.field + ",1\n");
    Eigen::MatrixXd samples;
    velk_csv_timing timing;
    velk_csv_reader::read_samples(in, samples, timing);
    ASSERT_EQ(1, samples.rows()) << c.label;
    ASSERT_EQ(2, samples.cols()) << c.label;
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(samples(0, 0))) << c.label;
    else
      EXPECT_EQ(c.expected, samples(0, 0)) << c.label;
    EXPECT_EQ(1, samples(0, 1)) << c.label;
  }
}

// Shared by the tests for wrong widths and for fields without a number; the message is compared in
// full.
struct failure_case {
  const char* label;
  std::string text;
  std::string message;
};

TEST(velk_csv_reader, draws_of_the_wrong_width) {
  // The first draw sets the expected width. Row numbers start at 1 and count draws, not lines: in
  // the last case the 3 stands on the fifth line but is row 2.
  const std::vector<failure_case> cases = {
      {"wider row", "1,2,3\n1,2,3,4\n",
       "Error: expected 3 columns, but found 4 instead for row 2"},
      {"truncated last row", "1,2,3\n4,5,6\n7,8",
       "Error: expected 3 columns, but found 2 instead for row 3"},
      {"rows counted among draws only", "1,2\n# c\n\n#  x\n3\n",
       "Error: expected 2 columns, but found 1 instead for row 2"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    // The marker matrix shows that a width error is raised before the result is resized or filled.
    // Bad fields differ: there the matrix has already been replaced.
    Eigen::MatrixXd samples = Eigen::MatrixXd::Constant(1, 1, 42);
    velk_csv_timing timing;
    try {
      velk_csv_reader::read_samples(in, samples, timing);
      // Reached when nothing was thrown; the loop then still goes on to the checks below.
      ADD_FAILURE() << c.label << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(c.message, e.what()) << c.label;
    }
    ASSERT_EQ(1, samples.size()) << c.label << ": samples untouched";
    EXPECT_EQ(42, samples(0, 0)) << c.label;
  }
}

// The message names the draw's row, the column (by name when the header
// has one) and the text; it used to be the bare word "stold".
TEST(velk_csv_reader, draw_fields_without_a_number) {
  // The quoted text is the trimmed field, so a blank field shows as ''. A zero byte is written as
  // \x00, and 41 letters are cut to 40 plus dots. The string with the zero byte needs its explicit
  // length of 7, since construction from a plain literal would stop at that byte.
  const std::vector<failure_case> cases = {
      {"word", "1,abc\n", "Error: no number in row 1, column 2 (b): 'abc'"},
      {"empty field", "1,,3\n", "Error: no number in row 1, column 2 (b): ''"},
      // The next line's first number must not be taken for it.
      {"empty last field", "1,2,\n3,4,5\n",
       "Error: no number in row 1, column 3 (c): ''"},
      {"blank field", "1, \t,3\n",
       "Error: no number in row 1, column 2 (b): ''"},
      {"a lone sign", "-,1,2\n", "Error: no number in row 1, column 1 (a): '-'"},
      {"a repeated header line", "1,2,3\n4,5,6\na,b,c\n",
       "Error: no number in row 3, column 1 (a): 'a'"},
      {"quoted numbers", "\"1.5\",\"2\",\"3\"\n",
       "Error: no number in row 1, column 1 (a): '\"1.5\"'"},
      {"a NUL byte", std::string("1,\0x,3\n", 7),
       "Error: no number in row 1, column 2 (b): '\\x00x'"},
      {"a column beyond the header", "1,2,3,4,x\n1,2,3,4,5\n",
       "Error: no number in row 1, column 5: 'x'"},
      {"a long text is cut", "1,2," + std::string(41, 'z') + "\n",
       "Error: no number in row 1, column 3 (c): '" + std::string(40, 'z')
           + "...'"},
  };
  // Four names, so that column 5 in one of the rows has none and its message leaves out the
  // parentheses.
  const std::vector<std::string> names = {"a", "b", "c", "d"};
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    Eigen::MatrixXd samples;
    velk_csv_timing timing;
    try {
      // The header names are an optional last argument, used for the messages; the other tests
      // call without it.
      velk_csv_reader::read_samples(in, samples, timing, names);
      ADD_FAILURE() << c.label << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(c.message, e.what()) << c.label;
    }
  }
}

TEST(velk_csv_reader, rows_before_a_bad_field_are_stored) {
  std::istringstream in("1,2\n3,4\n5,x\n");
  Eigen::MatrixXd samples;
  velk_csv_timing timing;
  EXPECT_THROW(velk_csv_reader::read_samples(in, samples, timing),
               std::invalid_argument);
  // All three rows have the right width, so the matrix is already 3 by 2 when the x is met.
  // Callers that catch the exception find the earlier rows filled; the content of the failing row
  // is not checked.
  ASSERT_EQ(3, samples.rows());
  EXPECT_EQ(1, samples(0, 0));
  EXPECT_EQ(4, samples(1, 1));
}

// A comment too short to hold a time used to leave the reader with the
// library's substring error, which names no file and no line.
TEST(velk_csv_reader, short_timing_line_adds_nothing) {
  // These lines are 11 and 13 characters long, below the 17 of the shortest timing line in the
  // draws_and_timing table.
  for (const char* line : {"# (Warm-up)\n", "#(Sampling) 1\n"}) {
    std::istringstream in(std::string("1\n") + line + "2\n");
    Eigen::MatrixXd samples;
    velk_csv_timing timing;
    EXPECT_NO_THROW(velk_csv_reader::read_samples(in, samples, timing))
        << line;
    // The draw after the short line must still be read, so the comment is passed over without
    // ending the draws.
    EXPECT_EQ(samples.rows(), 2) << line;
    EXPECT_EQ(timing.warmup, 0) << line;
    EXPECT_EQ(timing.sampling, 0) << line;
  }
}

TEST(velk_csv_reader, samples_that_start_with_a_comment_or_end) {
  // An end of input, a comment or a blank line in first place means no draws at all, even when a
  // draw follows as in the second text.
  for (const char* text : {"", "# 1,2\n3,4\n", "\n"}) {
    std::istringstream in(text);
    Eigen::MatrixXd samples = Eigen::MatrixXd::Constant(1, 1, 42);
    velk_csv_timing timing;
    timing.warmup = 9;
    timing.sampling = 9;
    velk_csv_reader::read_samples(in, samples, timing);
    // The caller's matrix is kept here, while the times are reset to 0. A caller reusing a matrix
    // therefore cannot tell from it that nothing was read.
    EXPECT_EQ(1, samples.size()) << text;
    EXPECT_EQ(42, samples(0, 0)) << text;
    EXPECT_EQ(0, timing.warmup) << text;
    EXPECT_EQ(0, timing.sampling) << text;
  }
}

// A zero byte inside a draw must not hide the rest of the line from the
// split, nor let the conversion run into the next line.
TEST(velk_csv_reader, zero_byte_inside_a_draw) {
  // The length of 9 is given explicitly because the text contains a zero byte; without it the
  // string would end after the first digit.
  std::istringstream in(std::string("1\0,2\n3,4\n", 9));
  Eigen::MatrixXd samples;
  velk_csv_timing timing;
  velk_csv_reader::read_samples(in, samples, timing);
  ASSERT_EQ(2, samples.rows());
  ASSERT_EQ(2, samples.cols());
  // The conversion of the first field ends at the zero byte and keeps the 1 before it.
  EXPECT_EQ(1, samples(0, 0));
  EXPECT_EQ(2, samples(0, 1));
  EXPECT_EQ(3, samples(1, 0));
}

TEST(velk_csv_reader, file_cut_off_inside_the_metadata) {
  std::istringstream in("# model = korvex_model\n# method = sam");
  velk_csv csv;
  velk_csv_reader::read_metadata(in, csv.metadata);
  EXPECT_EQ("korvex_model", csv.metadata.model);
  // The last line has no line break and is applied as far as it goes, so a shortened value is
  // stored without an error.
  EXPECT_EQ("sam", csv.metadata.method);
  // From here on the stream is at its end. The header reader reports false and the other two
  // return without throwing, leaving the record's samples empty.
  EXPECT_FALSE(velk_csv_reader::read_header(in, csv.header));
  velk_csv_reader::read_adaptation(in, csv.adaptation);
  velk_csv_reader::read_samples(in, csv.samples, csv.timing);
  EXPECT_EQ(0, csv.samples.size());
}

}  // namespace
