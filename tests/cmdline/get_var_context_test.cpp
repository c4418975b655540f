/*
 * Checks how a file name from the command line becomes variable contexts: a single one, one per
 * chain, or one per chain for a metric. The tests enter a scratch directory, write small input
 * files by relative name, call the cmdvelk function and compare the values of x, the text on
 * std::cerr or the exception message. The warning helpers rebuild the full text, so a change of
 * wording has to be repeated here. A captured_cerr object must exist before the call whose output
 * is compared.
 */
#include <velk/cmdline/get_var_context.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/json/json_error.hpp>

#include <cmdline/file_test_support.hpp>
#include <cmdline/scratch_dir.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk_test::captured_cerr;
using velk_test::message_of;
using velk_test::scratch_dir;

std::string rdump_warning(const std::string& file) {
  return "Warning: file '" + file
         + "' is being read as an 'RDump' file.\n\tThis format is deprecated "
           "and will not receive new features.\n\tConsider saving your data "
           "in JSON format instead.\n";
}

// Gives -1 when x is absent or is not a single number. The files here hold positive numbers, so -1
// in a table means that no x was read.
double value_of(const velk::io::var_context& context) {
  const std::vector<double> x = context.vals_r("x");
  return x.size() == 1 ? x[0] : -1;
}

TEST(get_var_context, reader_by_suffix) {
  scratch_dir dir;
  struct reader_case {
    std::string file;
    std::string content;
    bool warns;
  };
  const std::vector<reader_case> cases = {
      {"data.json", "{\"x\": 1.5}", false},
      {"data.R", "x <- 1.5", true},
      {"data.txt", "x <- 1.5", true},
      {"data", "x <- 1.5", true},
      // The suffix test is case-sensitive.
      {"DATA.JSON", "x <- 1.5", true},
  };
  // One directory serves all cases because the names differ, but the capture is renewed for each,
  // so a warning from one case can't show up in the next. The two contents have different syntax,
  // so a right value also proves which reader ran.
  for (const auto& c : cases) {
    scratch_dir::write(c.file, c.content);
    captured_cerr err;
    const auto context = cmdvelk::get_var_context(c.file);
    EXPECT_EQ(1.5, value_of(*context)) << c.file;
    EXPECT_EQ(c.warns ? rdump_warning(c.file) : "", err.str()) << c.file;
  }
}

std::string stop_warning(const std::string& file, const std::string& where) {
  return "Warning: file '" + file
         + "' holds text that is not an assignment at line " + where
         + "'.\n\tReading stopped there; the rest of the file is ignored.\n";
}

// An R-dump file read only up to text that is not an assignment says so,
// naming the file, the line and the text; the statements before it stand.
TEST(get_var_context, rdump_that_stops_early_is_warned) {
  struct stop_case {
    std::string content;
    double x;
    std::string where;  // empty: read to the end
  };
  const std::vector<stop_case> cases = {
      {"x <- 1.5\n", 1.5, ""},
      {"x <- 1.5\n# corrected\nx <- 3\n", 1.5, "2: '# corrected"},
      {"x <- 1.5; y <- 2", 1.5, "1: '; y <- 2"},
      {"# x\nx <- 2\n", -1, "1: '# x"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    scratch_dir::write("data.R", c.content);
    captured_cerr err;
    const auto context = cmdvelk::get_var_context("data.R");
    EXPECT_EQ(c.x, value_of(*context)) << c.content;
    EXPECT_EQ(rdump_warning("data.R")
                  + (c.where.empty() ? "" : stop_warning("data.R", c.where)),
              err.str())
        << c.content;
  }
  // With several chains the warning names the chain's own file.
  scratch_dir dir;
  scratch_dir::write("inits_1.R", "x <- 1\n");
  scratch_dir::write("inits_2.R", "x <- 2\nx = 5\n");
  captured_cerr err;
  // The third argument is the number of the first chain, so chain 2 reads inits_2.R. The
  // deprecation warning carries the name as the user gave it, inits.R, whereas the early stop is
  // reported for the numbered file.
  const auto contexts = cmdvelk::get_vec_var_context("inits.R", 2, 1);
  EXPECT_EQ(2, value_of(*contexts[1]));
  EXPECT_EQ(rdump_warning("inits.R") + stop_warning("inits_2.R", "2: 'x = 5"),
            err.str());
}

TEST(get_var_context, empty_name_and_missing_file) {
  scratch_dir dir;
  captured_cerr err;
  const auto empty = cmdvelk::get_var_context("");
  EXPECT_NE(nullptr,
            dynamic_cast<velk::io::empty_var_context*>(empty.get()));
  EXPECT_EQ("Can't open specified file, \"missing.R\"\n",
            message_of([] { cmdvelk::get_var_context("missing.R"); }));
  // The .R name alone causes no deprecation warning when the file can't be opened, and an empty
  // name prints nothing either.
  EXPECT_EQ("", err.str());
}

struct chains_case {
  std::string what;
  std::vector<std::string> present;  // files holding x = their position + 1
  std::string file;
  unsigned int chains;
  std::vector<double> values;  // x per chain; empty: refused with message
  std::string message;
};

TEST(get_vec_var_context, per_chain_or_common_files) {
  // The suffix is what follows the last dot of the whole name, directories included. For "./inits"
  // that dot is the first character, so the name is reported in full as the unsupported ending.
  const std::vector<chains_case> cases = {
      {"each chain its own file",
       {"inits_1.json", "inits_2.json", "inits_3.json", "inits_4.json"},
       "inits.json", 4, {1, 2, 3, 4}, ""},
      {"the common file when the first chain's is missing",
       {"inits.json", "inits_2.json"},
       "inits.json", 4, {1, 1, 1, 1}, ""},
      {"one chain reads the name as given",
       {"inits_1.json", "inits.json"},
       "inits.json", 1, {2}, ""},
      {"only the final suffix is cut",
       {"inits.a_1.json", "inits.a_2.json", "inits.a.json"},
       "inits.a.json", 2, {1, 2}, ""},
      {"a later chain's file is missing",
       {"inits_1.json", "inits_2.json", "inits_4.json"},
       "inits.json", 4, {},
       "Found \"inits_1.json\" but cannot open \"inits_3.json\"\n"},
      {"neither file",
       {},
       "inits.json", 2, {},
       "Searching for  \"inits_1.json\" and base file \"inits.json\"\n"
       "Can't open either of specified files,\"inits_1.json\" and base file "
       "\"inits.json\"\n"},
      {"no suffix", {}, "inits", 2, {},
       "Found: \"inits\" but user specified files must end in .json or .R"},
      {"an unsupported suffix", {"inits.csv"}, "inits.csv", 2, {},
       "file ending of .csv is not supported by cmdvelk"},
      {"the only dot in a directory part", {}, "./inits", 2, {},
       "file ending of ./inits is not supported by cmdvelk"},
  };
  // A fresh directory keeps the files of one case from satisfying another. Values follow the
  // position in present: in the common-file case inits.json holds 1 and inits_2.json holds 2, so
  // four times 1 shows that chain 2's own file is passed over once chain 1's is missing.
  for (const auto& c : cases) {
    scratch_dir dir;
    for (std::size_t i = 0; i < c.present.size(); ++i)
      scratch_dir::write(c.present[i],
                         "{\"x\": " + std::to_string(i + 1) + "}");
    if (c.values.empty()) {
      EXPECT_EQ(c.message, message_of([&] {
                  cmdvelk::get_vec_var_context(c.file, c.chains, 1);
                }))
          << c.what;
      continue;
    }
    const auto contexts = cmdvelk::get_vec_var_context(c.file, c.chains, 1);
    ASSERT_EQ(c.values.size(), contexts.size()) << c.what;
    for (std::size_t i = 0; i < contexts.size(); ++i)
      EXPECT_EQ(c.values[i], value_of(*contexts[i])) << c.what << " " << i;
  }
}

// The file that save_metric writes is given back as metric_file: its
// metric_type string is left unread there, and only there.
TEST(get_metric_contexts, a_saved_metric_file_reads_back) {
  scratch_dir dir;
  const std::string saved
      = "\n{\n  \"stepsize\" : 0.75,\n  \"metric_type\" : \"diag_e\",\n"
        "  \"inv_metric\" : [ 0.5, 2 ]\n}\n";
  // With one chain m.json itself is read; with two, m_1.json and m_2.json are. The saved text is
  // stored under both m.json and m_1.json so that both routes meet the metric_type string.
  scratch_dir::write("m.json", saved);
  scratch_dir::write("m_1.json", saved);
  scratch_dir::write("m_2.json", "{\"inv_metric\": [3, 4]}");
  const auto one = cmdvelk::get_metric_contexts("m.json", 1, 1);
  ASSERT_EQ(1u, one.size());
  EXPECT_EQ((std::vector<double>{0.5, 2}), one[0]->vals_r("inv_metric"));
  EXPECT_EQ(std::vector<double>{0.75}, one[0]->vals_r("stepsize"));
  EXPECT_FALSE(one[0]->contains_r("metric_type"));

  const auto two = cmdvelk::get_metric_contexts("m.json", 2, 1);
  ASSERT_EQ(2u, two.size());
  EXPECT_EQ((std::vector<double>{0.5, 2}), two[0]->vals_r("inv_metric"));
  EXPECT_EQ((std::vector<double>{3, 4}), two[1]->vals_r("inv_metric"));

  // The JSON reader's error is a json_error, no std::invalid_argument.
  using velk::json::json_error;
  const std::string refused
      = "Variable: metric_type, error: string values not allowed.";
  EXPECT_EQ(refused, message_of<json_error>(
                         [] { cmdvelk::get_var_context("m.json"); }));
  // Two chains read m_1.json, which holds the same text, so the refusal is shown for numbered
  // files too.
  EXPECT_EQ(refused, message_of<json_error>([] {
              cmdvelk::get_vec_var_context("m.json", 2, 1);
            }));
  // Another string is still refused in a metric file.
  scratch_dir::write("bad.json", "{\"inv_metric\": [1], \"note\": \"x\"}");
  EXPECT_EQ("Variable: note, error: string values not allowed.",
            message_of<json_error>(
                [] { cmdvelk::get_metric_contexts("bad.json", 1, 1); }));
}

TEST(get_vec_var_context, shared_contexts_and_warnings) {
  scratch_dir dir;
  const auto empty = cmdvelk::get_vec_var_context("", 3, 1);
  ASSERT_EQ(3u, empty.size());
  // This compares pointers: the chains share one context object rather than holding equal copies.
  EXPECT_EQ(empty[0], empty[2]);
  EXPECT_NE(nullptr,
            dynamic_cast<velk::io::empty_var_context*>(empty[0].get()));

  scratch_dir::write("inits.json", "{\"x\": 7}");
  const auto common = cmdvelk::get_vec_var_context("inits.json", 2, 1);
  EXPECT_EQ(common[0], common[1]);

  // The R-dump warning names the user's file once, for every chain.
  scratch_dir::write("inits_5.R", "x <- 5");
  scratch_dir::write("inits_6.R", "x <- 6");
  captured_cerr err;
  // The first chain is number 5, so the two chains read inits_5.R and inits_6.R; neither inits.R
  // nor inits_1.R exists here.
  const auto own = cmdvelk::get_vec_var_context("inits.R", 2, 5);
  EXPECT_EQ(5, value_of(*own[0]));
  EXPECT_EQ(6, value_of(*own[1]));
  EXPECT_EQ(rdump_warning("inits.R"), err.str());
}

// With two chains inits.csv is refused for its suffix. A single chain skips both that check and
// the numbering, and ends up in the R-dump reader with its warning.
TEST(get_vec_var_context, one_chain_reads_any_suffix_as_rdump) {
  scratch_dir dir;
  scratch_dir::write("inits.csv", "x <- 3");
  captured_cerr err;
  const auto one = cmdvelk::get_vec_var_context("inits.csv", 1, 1);
  EXPECT_EQ(3, value_of(*one[0]));
  EXPECT_EQ(rdump_warning("inits.csv"), err.str());
}

}  // namespace

namespace {

// A directory that happens to carry a chain's file name opens for reading
// on Linux and reads as nothing; it used to end the run with the JSON
// reader's "The document is empty." instead of the common file's values.
TEST(get_vec_var_context, directory_named_as_a_chains_file_is_not_a_file) {
  scratch_dir dir;
  // There is no inits_2.json either, so 7 for both chains can come from the common file alone.
  ASSERT_EQ(0, ::mkdir("inits_1.json", 0755));
  scratch_dir::write("inits.json", "{\"x\": 7}");
  const auto contexts = cmdvelk::get_vec_var_context("inits.json", 2, 1);
  ASSERT_EQ(2u, contexts.size());
  EXPECT_EQ(7, value_of(*contexts[0]));
  EXPECT_EQ(7, value_of(*contexts[1]));
}

}  // namespace
