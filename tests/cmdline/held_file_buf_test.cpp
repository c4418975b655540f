#include <velk/cmdline/held_file_buf.hpp>
#include <velk/cmdline/output_group.hpp>

#include <cmdline/scratch_dir.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cmdvelk::held_file_buf;
using cmdvelk::held_file_stream;
using cmdvelk::output_group;
using cmdvelk::output_kind;
using velk_test::scratch_dir;

bool exists(const std::string& name) {
  return std::filesystem::exists(name);
}

// A line of `tokens` values written one token at a time, as a stream
// formats a wide row of doubles, with the line end last.
void write_line_by_tokens(std::ostream& out, int tokens, int line) {
  for (int i = 0; i < tokens; ++i) out << (i == 0 ? "" : ",") << line + i;
  out << '\n';
}

// Lines far wider than the bound, written token by token without a flush:
// at every point the file holds whole lines only, and each line goes out
// once it is complete and the pending bytes pass the bound.
TEST(held_file_buf, lines_wider_than_the_bound_go_out_whole) {
  scratch_dir dir;
  output_group group;
  std::unique_ptr<held_file_stream> stream
      = group.create("o.csv", output_kind::csv, -1);
  group.commit();
  std::ostream& out = *stream;
  // About 340 KB each, five times the bound.
  const int tokens = 50000;
  std::string expected;
  for (int line = 0; line < 6; ++line) {
    write_line_by_tokens(out, tokens, line);
    std::ostringstream text;
    write_line_by_tokens(text, tokens, line);
    expected += text.str();
    const std::string now = scratch_dir::read("o.csv");
    ASSERT_EQ(now, expected.substr(0, now.size())) << line;
    ASSERT_TRUE(now.empty() || now.back() == '\n') << line;
    // No more than the line last completed waits.
    EXPECT_GE(now.size() + text.str().size(), expected.size()) << line;
  }
  EXPECT_EQ(std::vector<std::string>{}, group.close());
  EXPECT_EQ(expected, scratch_dir::read("o.csv"));
}

// Before the group commits nothing reaches a file, however much is held;
// the commit writes the complete lines, the unended rest at the close.
TEST(held_file_buf, holds_everything_until_the_commit) {
  scratch_dir dir;
  scratch_dir::write("o.csv", "earlier\n");
  output_group group;
  auto stream = group.create("o.csv", output_kind::csv, -1);
  const std::string line(1000, 'x');
  for (int i = 0; i < 1000; ++i) *stream << line << '\n';
  *stream << "unended";
  stream->flush();
  EXPECT_EQ("earlier\n", scratch_dir::read("o.csv"));
  group.commit();
  EXPECT_EQ(1000u * 1001u, scratch_dir::read("o.csv").size());
  EXPECT_EQ(std::vector<std::string>{}, group.close());
  EXPECT_EQ(1000u * 1001u + 7u, scratch_dir::read("o.csv").size());
}

// A JSON file of the method is written at its close, so that it appears
// whole; one beyond the bound goes out in whole lines before that.
TEST(held_file_buf, json_files_wait_for_their_close_unless_large) {
  scratch_dir dir;
  output_group group;
  auto small = group.create("small.json", output_kind::json, -1);
  auto large = group.create("large.json", output_kind::json, -1);
  group.commit();
  *small << "{\n  \"a\" : 1\n}\n";
  small->flush();
  const std::string entry = "  \"x\" : " + std::string(100, '1') + ",\n";
  std::string expected = "{\n";
  *large << "{\n";
  while (expected.size() < 3 * held_file_buf::max_pending) {
    *large << entry;
    expected += entry;
  }
  *large << "  \"end\" : 0\n}";
  expected += "  \"end\" : 0\n}";
  EXPECT_FALSE(exists("small.json"));
  const std::string partial = scratch_dir::read("large.json");
  EXPECT_GT(partial.size(), held_file_buf::max_pending);
  EXPECT_EQ('\n', partial.back());
  EXPECT_EQ(0, expected.compare(0, partial.size(), partial));
  EXPECT_EQ(std::vector<std::string>{}, group.close());
  EXPECT_EQ("{\n  \"a\" : 1\n}\n", scratch_dir::read("small.json"));
  EXPECT_EQ(expected, scratch_dir::read("large.json"));
}

// A file closed before the group commits keeps its bytes for the commit,
// which writes them whole; a group that never commits drops them.
TEST(held_file_buf, a_file_closed_before_the_commit_is_written_at_it) {
  scratch_dir dir;
  output_group group;
  auto stream = group.create("o.csv", output_kind::csv, -1);
  *stream << "a,b\n1,2";
  stream->close();
  EXPECT_FALSE(stream->fail());
  EXPECT_FALSE(exists("o.csv"));
  group.commit();
  EXPECT_EQ("a,b\n1,2", scratch_dir::read("o.csv"));

  output_group never;
  auto dropped = never.create("p.csv", output_kind::csv, -1);
  *dropped << "a,b\n";
  EXPECT_EQ(std::vector<std::string>{}, never.close());
  EXPECT_FALSE(exists("p.csv"));
}

// The stream's own is_open and close answer for the held file: it is open
// until closed, takes no output after, and a failed file fails its close.
TEST(held_file_stream, is_open_and_close_answer_for_the_held_file) {
  scratch_dir dir;
  output_group group;
  auto fine = group.create("o.csv", output_kind::csv, -1);
  auto full = group.create("/dev/full", output_kind::csv, -1);
  auto lost = group.create("missing/o.csv", output_kind::csv, -1);
  for (held_file_stream* s : {fine.get(), full.get(), lost.get()}) {
    EXPECT_TRUE(s->is_open());
    *s << "x\n";
  }
  group.commit();
  EXPECT_TRUE(fine->is_open());
  EXPECT_TRUE(full->is_open());
  EXPECT_FALSE(lost->is_open());

  fine->close();
  EXPECT_FALSE(fine->is_open());
  EXPECT_FALSE(fine->fail());
  *fine << "more\n";
  EXPECT_TRUE(fine->bad());
  EXPECT_EQ("x\n", scratch_dir::read("o.csv"));

  full->close();
  EXPECT_TRUE(full->fail());
  EXPECT_EQ("Error writing output file \"/dev/full\": the file is incomplete.",
            full->buffer().failure());
  EXPECT_EQ(
      "Can't create output file, \"missing/o.csv\": No such file or "
      "directory",
      lost->buffer().failure());
}

// A run that ends by an exception destroys its streams unclosed: a CSV
// file keeps its complete lines, a JSON file is not written half.
TEST(held_file_buf, an_unclosed_file_keeps_its_complete_lines_only) {
  scratch_dir dir;
  {
    output_group group;
    auto csv = group.create("o.csv", output_kind::csv, -1);
    auto json = group.create("d.json", output_kind::json, -1);
    group.commit();
    *csv << "a,b\n1,2\n3,";
    *json << "{\n  \"a\" : 1\n";
  }
  EXPECT_EQ("a,b\n1,2\n", scratch_dir::read("o.csv"));
  EXPECT_FALSE(exists("d.json"));
}

}  // namespace
