// The comment block of an output file holds comment lines only, whatever
// the values of the settings.
#include "run_korvex.hpp"

#include <velk/io/velk_csv_reader.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <sstream>
#include <string>
#include <vector>

namespace {

using korvex_test::csv_lines;
using korvex_test::file_set;
using korvex_test::lines_of;
using korvex_test::run_korvex;
using korvex_test::with_small_data;

// A line end in a name is escaped in the comment block, so the block stays
// comments: the output-CSV reader reads the file back, and generated
// quantities run on it.
TEST(program_comment_block, a_name_with_a_line_end_reads_back) {
  const std::string data_name = "d\nx.json";
  const std::string output_name = "o\nx.csv";
  const auto fit = run_korvex(
      {"sample", "num_samples=4", "num_warmup=4", "data", "file=" + data_name,
       "output", "file=" + output_name, "random", "seed=3"},
      {{data_name, with_small_data().at("small.data.json")}});
  ASSERT_EQ(0, fit.status) << fit.err;
  const std::string& csv = fit.files.at(output_name);
  std::size_t comments = 0;
  for (const std::string& line : lines_of(csv)) {
    if (line.empty() || line[0] != '#') continue;
    ++comments;
    EXPECT_EQ(0u, line.rfind("# ", 0)) << line;
  }
  EXPECT_GT(comments, 40u);
  EXPECT_NE(std::string::npos, csv.find("\n#   file = d\\nx.json\n"));
  EXPECT_NE(std::string::npos, csv.find("\n#   file = o\\nx.csv\n"));

  std::istringstream in(csv);
  velk::io::velk_csv_metadata metadata;
  velk::io::velk_csv_reader::read_metadata(in, metadata);
  EXPECT_EQ("d\\nx.json", metadata.data_file);
  std::vector<std::string> header;
  ASSERT_TRUE(velk::io::velk_csv_reader::read_header(in, header));
  EXPECT_EQ("lp__", header.front());
  velk::io::velk_csv_adaptation adaptation;
  velk::io::velk_csv_reader::read_adaptation(in, adaptation);
  Eigen::MatrixXd samples;
  velk::io::velk_csv_timing timing;
  velk::io::velk_csv_reader::read_samples(in, samples, timing);
  EXPECT_EQ(4, samples.rows());
  EXPECT_EQ(static_cast<Eigen::Index>(header.size()), samples.cols());

  file_set inputs = fit.files;
  inputs[data_name] = with_small_data().at("small.data.json");
  const auto gq = run_korvex(
      {"generate_quantities", "fitted_params=" + output_name, "data",
       "file=" + data_name, "output", "file=gq.csv"},
      inputs);
  ASSERT_EQ(0, gq.status) << gq.err;
  EXPECT_EQ(5u, csv_lines(gq.files.at("gq.csv")).size());
}

}  // namespace
