#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/cmdline/held_file_buf.hpp>
#include <velk/cmdline/init_writers.hpp>
#include <velk/cmdline/output_group.hpp>

#include <cmdline/scratch_dir.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using cmdvelk::output_group;
using cmdvelk::output_kind;
using velk_test::scratch_dir;

using csv_writer = velk::callbacks::unique_stream_writer<std::ofstream>;
using json_writer = velk::callbacks::json_writer<std::ofstream>;

bool exists(const std::string& name) {
  return std::filesystem::exists(name);
}

// A CSV writer over a file of the group whose first row of values commits
// the group, as the driver makes it.
csv_writer held_csv(output_group& group, const std::string& name) {
  csv_writer writer(group.create(name, output_kind::csv, -1), "# ");
  cmdvelk::commit_at_first_values(writer, group);
  return writer;
}

// The comment block the driver writes before the method's first line.
void write_header(csv_writer& w) {
  w(std::string("model = m"));
  w(std::string("  file = d.json"));
}

TEST(output_group, creates_nothing_until_the_first_result) {
  scratch_dir dir;
  scratch_dir::write("o.csv", "earlier results\n");
  output_group group;
  csv_writer out = held_csv(group, "o.csv");
  csv_writer diagnostic = held_csv(group, "d.csv");
  json_writer config(group.create("c.json", output_kind::record, -1));
  write_header(out);
  write_header(diagnostic);
  config.begin_record();
  config.write("seed", 4);
  config.end_record();

  // The column names are no result; flushing changes nothing either.
  out(std::vector<std::string>{"lp__", "x"});
  diagnostic(std::vector<std::string>{"lp__", "p_x"});
  EXPECT_FALSE(out.failed());
  EXPECT_FALSE(group.committed());
  EXPECT_EQ("earlier results\n", scratch_dir::read("o.csv"));
  EXPECT_FALSE(exists("d.csv"));
  EXPECT_FALSE(exists("c.json"));

  // The first row creates every CSV file of the group and the
  // configuration record with what they hold.
  out(std::vector<double>{-1.5, 2});
  EXPECT_TRUE(group.committed());
  EXPECT_EQ("# model = m\n#   file = d.json\nlp__,x\n-1.5,2\n",
            scratch_dir::read("o.csv"));
  EXPECT_EQ("# model = m\n#   file = d.json\nlp__,p_x\n",
            scratch_dir::read("d.csv"));
  EXPECT_EQ("\n{\n  \"seed\" : 4\n}\n", scratch_dir::read("c.json"));
  EXPECT_FALSE(config.failed());
  diagnostic(std::vector<double>{-1.5, 0.25});
  EXPECT_EQ("# model = m\n#   file = d.json\nlp__,p_x\n-1.5,0.25\n",
            scratch_dir::read("d.csv"));
}

// Which writes start the results of a run: a row of values or a block
// with a value, whatever came before it, and nothing else.
TEST(output_group, what_counts_as_the_first_result) {
  using write = std::function<void(csv_writer&, json_writer&)>;
  auto names = [](csv_writer& w, json_writer&) {
    w(std::vector<std::string>{"lp__", "x"});
  };
  auto row = [](csv_writer& w, json_writer&) {
    w(std::vector<double>{1, 2});
  };
  auto empty_row = [](csv_writer& w, json_writer&) {
    w(std::vector<double>{});
  };
  auto text = [](csv_writer& w, json_writer&) {
    w(std::string("Adaptation terminated"));
  };
  auto blank = [](csv_writer& w, json_writer&) { w(); };
  auto block = [](csv_writer& w, json_writer&) {
    Eigen::MatrixXd values(2, 3);
    values << 1, 2, 3, 4, 5, 6;
    w(values);
  };
  auto empty_block = [](csv_writer& w, json_writer&) {
    Eigen::MatrixXd none(3, 0);
    w(none);
  };
  // A table written straight to the stream, as log_prob writes it: its
  // writer reports the first row itself.
  auto table = [](csv_writer& w, json_writer&) {
    *w.get_stream() << "lp__,g_x\n" << -3.5 << ",1\n";
    w.get_stream()->flush();
  };
  auto diagnostics = [](csv_writer&, json_writer& j) {
    j.begin_record();
    j.write("iter", 1);
    j.end_record();
  };
  struct result_case {
    const char* name;
    std::vector<write> writes;
    bool result;
  };
  const std::vector<result_case> cases = {
      {"column names", {names}, false},
      {"column names, then a row", {names, row}, true},
      {"a row before any names", {row}, true},
      {"an empty row", {names, empty_row}, false},
      {"comment lines before and below the names",
       {text, names, text, blank},
       false},
      {"a block below the names", {names, block}, true},
      {"a block without values", {names, empty_block}, false},
      {"a table written to the stream", {table}, false},
      {"a JSON diagnostic record", {diagnostics}, false},
      {"comments and diagnostics, then a row",
       {text, diagnostics, names, text, row},
       true},
  };
  for (const result_case& c : cases) {
    scratch_dir dir;
    output_group group;
    csv_writer out = held_csv(group, "o.csv");
    json_writer diagnostic(group.create("d.json", output_kind::json, -1));
    write_header(out);
    for (const write& w : c.writes) w(out, diagnostic);
    EXPECT_EQ(c.result, group.committed()) << c.name;
    EXPECT_EQ(c.result, exists("o.csv")) << c.name;
    // A JSON file of the method appears whole, once closed.
    EXPECT_FALSE(exists("d.json")) << c.name;
  }
}

TEST(output_group, a_group_that_never_commits_leaves_every_file_as_it_was) {
  scratch_dir dir;
  scratch_dir::write("o.csv", "earlier results\n");
  {
    output_group group;
    csv_writer out = held_csv(group, "o.csv");
    json_writer metric(group.create("m.json", output_kind::json, -1));
    write_header(out);
    metric.begin_record();
    out(std::vector<std::string>{"lp__", "x"});
    EXPECT_FALSE(out.failed());
    EXPECT_FALSE(metric.failed());
    EXPECT_EQ(std::vector<std::string>{}, group.close());
  }
  EXPECT_EQ("earlier results\n", scratch_dir::read("o.csv"));
  EXPECT_FALSE(exists("m.json"));
}

TEST(output_group, committed_files_get_whole_lines_only) {
  scratch_dir dir;
  output_group group;
  auto stream = group.create("o.csv", output_kind::csv, 3);
  std::ofstream& out = *stream;
  group.commit();
  EXPECT_FALSE(exists("o.csv"));  // nothing to write yet

  out << "lp__,x\n" << 1.23456 << ",";
  out.flush();
  EXPECT_EQ("lp__,x\n", scratch_dir::read("o.csv"));
  out << 2 << "\n" << 3;
  out.flush();
  EXPECT_EQ("lp__,x\n1.23,2\n", scratch_dir::read("o.csv"));

  // Without a flush, pending bytes beyond the bound go out as whole lines.
  const std::string line = "4,5,6,7,8,9\n";
  const std::size_t lines = 2 * cmdvelk::held_file_buf::max_pending
                            / line.size();
  for (std::size_t i = 0; i < lines; ++i) out << line;
  const std::string partial = scratch_dir::read("o.csv");
  ASSERT_GT(partial.size(), cmdvelk::held_file_buf::max_pending);
  EXPECT_EQ('\n', partial.back());
  EXPECT_EQ(0u, (partial.size() - std::string("lp__,x\n1.23,2\n3").size())
                    % line.size());

  // Closing writes the rest, an unended last line included.
  out << "end";
  EXPECT_TRUE(stream->is_open());
  EXPECT_EQ(std::vector<std::string>{}, group.close());
  EXPECT_FALSE(stream->is_open());
  const std::string whole = scratch_dir::read("o.csv");
  EXPECT_EQ(std::string("lp__,x\n1.23,2\n3").size() + lines * line.size()
                + 3,
            whole.size());
  EXPECT_EQ("end", whole.substr(whole.size() - 3));
}

TEST(output_group, a_file_with_nothing_written_is_created_only_once_written) {
  scratch_dir dir;
  scratch_dir::write("p_1.json", "earlier diagnostics\n");
  output_group group;
  csv_writer out = held_csv(group, "o.csv");
  json_writer unused(group.create("p_1.json", output_kind::json, -1));
  json_writer later(group.create("p_2.json", output_kind::json, -1));
  write_header(out);
  group.commit();
  EXPECT_TRUE(exists("o.csv"));
  EXPECT_FALSE(exists("p_2.json"));
  later.begin_record();
  later.end_record();
  EXPECT_FALSE(later.failed());
  EXPECT_FALSE(exists("p_2.json"));
  EXPECT_EQ(std::vector<std::string>{}, group.close());
  EXPECT_EQ("\n{\n}\n", scratch_dir::read("p_2.json"));
  EXPECT_EQ("earlier diagnostics\n", scratch_dir::read("p_1.json"));
}

TEST(output_group, a_file_that_cannot_be_created_or_written_fails_its_writer) {
  scratch_dir dir;
  std::filesystem::create_directory("gone");
  output_group group;
  csv_writer full = held_csv(group, "/dev/full");
  csv_writer lost = held_csv(group, "gone/o.csv");
  csv_writer fine = held_csv(group, "o.csv");
  for (csv_writer* w : {&full, &lost, &fine}) write_header(*w);
  // The directory goes after the run's start-up checks.
  std::filesystem::remove("gone");
  EXPECT_FALSE(full.failed());
  EXPECT_FALSE(lost.failed());

  fine(std::vector<std::string>{"x"});
  fine(std::vector<double>{1});
  EXPECT_TRUE(full.failed());
  EXPECT_TRUE(lost.failed());
  EXPECT_FALSE(fine.failed());
  // A failed file takes nothing more and stays failed.
  full(std::vector<double>{2});
  EXPECT_TRUE(full.failed());
  EXPECT_FALSE(exists("gone"));
  EXPECT_EQ("# model = m\n#   file = d.json\nx\n1\n",
            scratch_dir::read("o.csv"));
  // Closing names each failed file, one line each, in the order made.
  EXPECT_EQ((std::vector<std::string>{
                "Error writing output file \"/dev/full\": the file is "
                "incomplete.",
                "Can't create output file, \"gone/o.csv\": No such file or "
                "directory"}),
            group.close());
}

}  // namespace
