/*
 * Checks the helpers that turn file names into streams and writers. safe_create yields a raw
 * descriptor and safe_open an input stream, and both report failure by an exception whose text
 * ends in a newline. init_filestream_writers fills a vector with writers whose files belong to an
 * output_group, so what is on disk depends on the group's commit and close; init_null_writers
 * fills one with writers that discard their input.
 */
#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/cmdline/file_streams.hpp>
#include <velk/cmdline/init_writers.hpp>
#include <velk/cmdline/output_group.hpp>

#include <cmdline/file_test_support.hpp>
#include <cmdline/scratch_dir.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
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
  EXPECT_EQ(
      "Can't create output file, \"missing/out.csv\": No such file or "
      "directory\n",
      message_of([] { cmdvelk::file::safe_create("missing/out.csv"); }));
  // An existing directory fails for another reason than a missing parent, and the message ends
  // with the system's text for it.
  std::filesystem::create_directory("sub");
  EXPECT_EQ("Can't create output file, \"sub\": Is a directory\n",
            message_of([] { cmdvelk::file::safe_create("sub"); }));
  EXPECT_FALSE(std::filesystem::exists("missing"));
}

TEST(safe_create, truncates_an_existing_file) {
  scratch_dir dir;
  scratch_dir::write("out.csv", "old content that must go\n");
  const int fd = cmdvelk::file::safe_create("out.csv");
  ASSERT_GE(fd, 0);
  // Read before anything is written, so the truncation has to happen at the creation itself.
  EXPECT_EQ("", scratch_dir::read("out.csv"));
  EXPECT_EQ(5, ::write(fd, "3.14\n", 5));
  ::close(fd);
  EXPECT_EQ("3.14\n", scratch_dir::read("out.csv"));
}

TEST(init_filestream_writers, one_file_per_chain_named_by_chain_id) {
  scratch_dir dir;
  cmdvelk::output_group group;
  std::vector<csv_writer> csv;
  // Three writers counted from id 5 give 5, 6 and 7. The 2 is the number of significant figures,
  // which turns 1.23456 into 1.2 below.
  EXPECT_EQ((std::vector<std::string>{"out_5.csv", "out_6.csv", "out_7.csv"}),
            cmdvelk::init_filestream_writers(csv, group,
                                             cmdvelk::output_kind::csv, 3, 5,
                                             "out.csv", "", ".csv", 2, "# "));
  ASSERT_EQ(3u, csv.size());
  for (std::size_t i = 0; i < csv.size(); ++i) {
    csv[i](std::string("chain ") + std::to_string(i));
    // The first row of any writer commits the group.
    csv[i](std::vector<double>{1.23456});
  }
  EXPECT_TRUE(group.committed());
  // The group is still open here: complete CSV lines reach the file without waiting for the close.
  EXPECT_EQ("# chain 0\n1.2\n", scratch_dir::read("out_5.csv"));
  EXPECT_EQ("# chain 2\n1.2\n", scratch_dir::read("out_7.csv"));

  std::vector<json_file_writer> json;
  // A single writer gets no id in its name, and .json replaces the .csv of the base name.
  EXPECT_EQ((std::vector<std::string>{"out_metric.json"}),
            cmdvelk::init_filestream_writers(json, group,
                                             cmdvelk::output_kind::json, 1, 1,
                                             "out.csv", "_metric", ".json",
                                             -1));
  json[0].begin_record();
  json[0].write("stepsize", 0.5);
  json[0].end_record();
  // The JSON file is written at the close, so this must precede the read; an empty list means that
  // no file failed.
  EXPECT_EQ(std::vector<std::string>{}, group.close());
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
  // The list holds character pointers; copying each into a std::string lets + join it to the
  // message.
  for (const std::string name : {"missing.json", "sub"})
    EXPECT_EQ("Can't open specified file, \"" + name + "\"\n",
              message_of([&] { cmdvelk::file::safe_open(name); }));
  std::ifstream none = cmdvelk::file::safe_open("");
  EXPECT_FALSE(none.is_open());
  scratch_dir::write("data.json", "{}");
  EXPECT_TRUE(cmdvelk::file::safe_open("data.json").is_open());
}

}  // namespace
