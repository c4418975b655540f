/*
 * Opens output files, writes through the csv and json writers, and compares the resulting file
 * text or error message with an exact string. The writers own the stream that safe_create returns
 * and stay silent when a write fails, so a loss shows up later, when check_written turns it into
 * an exception. Tests using relative names first create a scratch_dir and keep it alive until
 * their last read. Messages are taken with message_of, which catches std::invalid_argument here
 * and lets other exceptions fail the test.
 */
#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/cmdline/file_streams.hpp>
#include <velk/cmdline/init_writers.hpp>
#include <velk/cmdline/output_group.hpp>

#include <cmdline/file_test_support.hpp>
#include <cmdline/scratch_dir.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk_test::message_of;
using velk_test::scratch_dir;

using csv_writer = velk::callbacks::unique_stream_writer<std::ofstream>;
using json_file_writer = velk::callbacks::json_writer<std::ofstream>;

TEST(safe_create, a_file_that_cannot_be_created_is_an_error_naming_it) {
  scratch_dir dir;
  // The parent directory is missing and safe_create does not make it, so the system's reason ends
  // the message.
  EXPECT_EQ(
      "Can't create output file, \"missing/out.csv\": No such file or "
      "directory\n",
      message_of([] { cmdvelk::file::safe_create("missing/out.csv", -1); }));
  std::filesystem::create_directory("sub");
  EXPECT_EQ("Can't create output file, \"sub\": Is a directory\n",
            message_of([] { cmdvelk::file::safe_create("sub", -1); }));
}

TEST(safe_create, truncates_and_sets_the_precision) {
  scratch_dir dir;
  // The old text is longer than the new, so without truncation its tail would remain after "3.14".
  scratch_dir::write("out.csv", "old content that must go\n");
  {
    // The inner scope destroys the stream, which flushes and closes the file before it is read
    // back. Precision 3 means significant digits: 3.14159265 becomes 3.14.
    auto out = cmdvelk::file::safe_create("out.csv", 3);
    *out << 3.14159265 << "\n";
  }
  EXPECT_EQ("3.14\n", scratch_dir::read("out.csv"));
  {
    // A precision of -1 keeps the stream's default of six significant digits, giving 3.14159.
    auto out = cmdvelk::file::safe_create("out.csv", -1);
    *out << 3.14159265 << "\n";
  }
  EXPECT_EQ("3.14159\n", scratch_dir::read("out.csv"));
  {
    // Zero is a real setting, unlike -1: the default float format treats it as one significant
    // digit, so 3 is printed.
    auto out = cmdvelk::file::safe_create("out.csv", 0);
    *out << 3.14159265 << "\n";
  }
  EXPECT_EQ("3\n", scratch_dir::read("out.csv"));
}

// /dev/full accepts the open and fails every write with "no space": the
// writers go on without raising, and the check after the last write
// reports the file.
TEST(check_written, a_full_disk_fails_the_run_with_the_file_name) {
  csv_writer csv(cmdvelk::file::safe_create("/dev/full", -1), "# ");
  EXPECT_NO_THROW(csv(std::string("a comment")));
  EXPECT_NO_THROW(csv(std::vector<double>{1, 2, 3}));
  EXPECT_EQ("Error writing output file \"/dev/full\": the file is incomplete.",
            message_of([&] { cmdvelk::check_written(csv, "/dev/full"); }));

  json_file_writer json(cmdvelk::file::safe_create("/dev/full", -1));
  json.begin_record();
  json.write("x", 1.5);
  json.end_record();
  // The json writer already knows of the loss before check_written is asked.
  EXPECT_TRUE(json.failed());
  EXPECT_EQ("Error writing output file \"/dev/full\": the file is incomplete.",
            message_of([&] { cmdvelk::check_written(json, "/dev/full"); }));
}

// Several chains: one message naming every incomplete file, in order, one
// line each.
TEST(check_written, names_every_incomplete_file) {
  scratch_dir dir;
  std::vector<csv_writer> writers;
  // Names and writers are matched by position. The repeated name must be reported twice, and the
  // good file between them left out.
  const std::vector<std::string> names{"/dev/full", "o_2.csv", "/dev/full"};
  for (const std::string& name : names)
    writers.emplace_back(cmdvelk::file::safe_create(name, -1), "# ");
  for (auto& w : writers) w(std::vector<double>{1, 2});
  EXPECT_EQ(
      "Error writing output file \"/dev/full\": the file is incomplete.\n"
      "Error writing output file \"/dev/full\": the file is incomplete.",
      message_of([&] { cmdvelk::check_written(writers, names); }));
  // An empty list of incomplete files raises nothing, so callers need not test for it first.
  EXPECT_EQ("no exception",
            message_of([] { cmdvelk::throw_incomplete({}); }));
}

TEST(check_written, complete_files_and_null_writers_pass) {
  scratch_dir dir;
  cmdvelk::output_group group;
  std::vector<csv_writer> writers;
  const auto names = cmdvelk::init_filestream_writers(
      writers, group, cmdvelk::output_kind::csv, 2, 1, "o.csv", "", ".csv", -1,
      "# ");
  // This appends a third writer while names still holds two entries. The check must accept that,
  // since a null writer never has a failure that would need a name.
  cmdvelk::init_null_writers(writers, 1);
  for (auto& w : writers) w(std::string("line"));
  EXPECT_NO_THROW(cmdvelk::check_written(writers, names));
  EXPECT_FALSE(writers[2].failed());
}

TEST(init_filestream_writers, one_file_per_chain_named_by_chain_id) {
  scratch_dir dir;
  // Every line below counts as a result once the group is told so.
  cmdvelk::output_group group;
  group.begin_results();
  std::vector<csv_writer> csv;
  // Three chains starting at id 5 put _5, _6 and _7 between the stem "out" and the extension.
  EXPECT_EQ((std::vector<std::string>{"out_5.csv", "out_6.csv", "out_7.csv"}),
            cmdvelk::init_filestream_writers(csv, group,
                                             cmdvelk::output_kind::csv, 3, 5,
                                             "out.csv", "", ".csv", 2, "# "));
  ASSERT_EQ(3u, csv.size());
  for (std::size_t i = 0; i < csv.size(); ++i) {
    // A string line gets the "# " prefix and a row of values does not. With precision 2, 1.23456
    // is written as 1.2.
    csv[i](std::string("chain ") + std::to_string(i));
    csv[i](std::vector<double>{1.23456});
  }
  // The csv writers are still alive here, so their lines must reach the file without waiting for
  // destruction.
  EXPECT_EQ("# chain 0\n1.2\n", scratch_dir::read("out_5.csv"));
  EXPECT_EQ("# chain 2\n1.2\n", scratch_dir::read("out_7.csv"));

  std::vector<json_file_writer> json;
  // A single chain gets no id. The suffix follows the stem, and ".json" replaces the ".csv" of the
  // given name.
  EXPECT_EQ((std::vector<std::string>{"out_metric.json"}),
            cmdvelk::init_filestream_writers(json, group,
                                             cmdvelk::output_kind::json, 1, 1,
                                             "out.csv", "_metric", ".json",
                                             -1));
  json[0].begin_record();
  json[0].write("stepsize", 0.5);
  json[0].end_record();
  // Destroying the writer closes its file before the text is compared.
  json.clear();
  EXPECT_EQ("\n{\n  \"stepsize\" : 0.5\n}\n",
            scratch_dir::read("out_metric.json"));
}

TEST(init_null_writers, write_nothing) {
  std::vector<csv_writer> csv;
  std::vector<json_file_writer> json;
  cmdvelk::init_null_writers(csv, 2);
  cmdvelk::init_null_writers(json, 2);
  ASSERT_EQ(2u, csv.size());
  ASSERT_EQ(2u, json.size());
  csv[1](std::string("nothing"));
  json[1].begin_record();
  json[1].end_record();
  EXPECT_FALSE(csv[1].failed());
  EXPECT_FALSE(json[1].failed());
}

TEST(safe_open, unopenable_names_raise_the_open_message) {
  scratch_dir dir;
  std::filesystem::create_directory("sub");
  // A directory needs its own case because on Linux opening one for reading can succeed and fail
  // later, at the first read.
  for (const std::string name : {"missing.json", "sub"})
    EXPECT_EQ("Can't open specified file, \"" + name + "\"\n",
              message_of([&] { cmdvelk::file::safe_open(name); }));
  // An empty name is not an error: it yields a stream that is not open, which the caller has to
  // check for.
  std::ifstream none = cmdvelk::file::safe_open("");
  EXPECT_FALSE(none.is_open());
  scratch_dir::write("data.json", "{}");
  EXPECT_TRUE(cmdvelk::file::safe_open("data.json").is_open());
}

}  // namespace
