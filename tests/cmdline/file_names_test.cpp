/*
 * Checks the string rules behind file names: where a suffix starts, how a tag and a chain number
 * are put in front of it, when two names are close enough to be confused, and which output names
 * are refused. The tests are tables of names and create no files. Output names are built from a
 * base that still has to be split, input names from a stem and suffix that are already apart,
 * which is why the two builders have separate tables. One test limits the address space to see how
 * running out of memory is reported.
 */
#include <velk/cmdline/file_names.hpp>

#include <support/address_space_cap.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cmdvelk::file::check_approx_same_file;
using cmdvelk::file::get_basename_suffix;
using cmdvelk::file::get_suffix;
using cmdvelk::file::make_filenames;
using cmdvelk::file::make_input_filenames;
using cmdvelk::file::validate_output_filename;

// In each row stem and suffix joined give the name again, so splitting loses nothing.
struct suffix_case {
  std::string name;
  std::string suffix;
  std::string stem;
};

// Only a dot inside the last path component, with an ordinary character on
// each side, starts a suffix.
TEST(file_names, suffix_and_stem) {
  // The last dot that qualifies wins, which is not always the last dot. In "file.csv." the final
  // dot has nothing after it, so the earlier one starts the suffix ".csv.". In "a..b" each dot has
  // another dot beside it and neither qualifies.
  const std::vector<suffix_case> cases = {
      {"output.csv", ".csv", "output"},
      {"output", "", "output"},
      {".hidden", "", ".hidden"},
      {".hidden.csv", ".csv", ".hidden"},
      {"dir.d/file", "", "dir.d/file"},
      {"dir.d/file.json", ".json", "dir.d/file"},
      {"a.b.c", ".c", "a.b"},
      {"a..b", "", "a..b"},
      {"a..b.c", ".c", "a..b"},
      {"file.", "", "file."},
      {"file.csv.", ".csv.", "file"},
      {"x/.y", "", "x/.y"},
      {"x./y", "", "x./y"},
      {"./out", "", "./out"},
      {"../out.csv", ".csv", "../out"},
      {"a.b/", "", "a.b/"},
      {".", "", "."},
      {"x", "", "x"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.suffix, get_suffix(c.name)) << c.name;
    const auto pair = get_basename_suffix(c.name);
    EXPECT_EQ(c.stem, pair.first) << c.name;
    EXPECT_EQ(c.suffix, pair.second) << c.name;
  }
}

struct filenames_case {
  std::string base;
  std::string tag;
  // With an empty tag this is only a fallback: out.txt keeps .txt, while out gains .csv. With a
  // tag it replaces the suffix of the base, so output.csv with _metric and .json gives
  // output_metric.json.
  std::string suffix;
  // A count of 1 adds no number to the name, and 0 gives an empty list.
  unsigned int count;
  // The number of the first name; the others count up from it, so 5 with a count of 2 gives _5 and
  // _6.
  unsigned int first_id;
  std::vector<std::string> names;
};

TEST(file_names, per_chain_output_names) {
  const std::vector<filenames_case> cases = {
      {"output.csv", "", ".csv", 1, 1, {"output.csv"}},
      {"output.csv", "", ".csv", 3, 1,
       {"output_1.csv", "output_2.csv", "output_3.csv"}},
      {"output.csv", "_metric", ".json", 2, 1,
       {"output_metric_1.json", "output_metric_2.json"}},
      {"output.csv", "_metric", ".json", 1, 1, {"output_metric.json"}},
      {"out.txt", "", ".csv", 2, 5, {"out_5.txt", "out_6.txt"}},
      {"out", "", ".json", 1, 1, {"out.json"}},
      {"out", "", ".csv", 2, 1, {"out_1.csv", "out_2.csv"}},
      {"output.csv", "_path", ".csv", 2, 9,
       {"output_path_9.csv", "output_path_10.csv"}},
      {"run.1.csv", "", ".csv", 2, 1, {"run.1_1.csv", "run.1_2.csv"}},
      {"a.b.c", "", ".csv", 2, 1, {"a.b_1.c", "a.b_2.c"}},
      {".hidden", "", ".csv", 2, 1, {".hidden_1.csv", ".hidden_2.csv"}},
      {"file.", "", ".csv", 1, 1, {"file..csv"}},
      {"a..b", "", ".json", 2, 1, {"a..b_1.json", "a..b_2.json"}},
      {"x/.y", "", ".csv", 1, 1, {"x/.y.csv"}},
      {"dir.d/out", "", ".csv", 2, 1, {"dir.d/out_1.csv", "dir.d/out_2.csv"}},
      {"results/run.csv", "_config", ".json", 1, 1,
       {"results/run_config.json"}},
      {"", "", ".csv", 1, 1, {".csv"}},
      // Ids are unsigned 32-bit and wrap.
      {"o.csv", "", ".csv", 2, 4294967295u, {"o_4294967295.csv", "o_0.csv"}},
      {"any", "_tag", ".json", 0, 3, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.names, make_filenames(c.base, c.tag, c.suffix, c.count,
                                      c.first_id))
        << c.base << " " << c.tag << " " << c.suffix << " x" << c.count;
}

// Input files keep the name the user gave: with one chain exactly, with
// several only the final suffix is cut.
TEST(file_names, per_chain_input_names) {
  // The stem arrives already cut and must not be cut again: in "run.1" the ".1" would pass for a
  // suffix and the chain number would land in front of it.
  struct input_case {
    std::string stem;
    std::string suffix;
    unsigned int count;
    unsigned int first_id;
    std::vector<std::string> names;
  };
  const std::vector<input_case> cases = {
      {"fit", ".csv", 1, 1, {"fit.csv"}},
      {"run.1", ".csv", 1, 1, {"run.1.csv"}},
      {"run.1", ".csv", 2, 1, {"run.1_1.csv", "run.1_2.csv"}},
      {"fit", ".csv", 4, 1, {"fit_1.csv", "fit_2.csv", "fit_3.csv", "fit_4.csv"}},
      {"inits.a", ".json", 2, 3, {"inits.a_3.json", "inits.a_4.json"}},
      {"fit", ".csv", 0, 1, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.names,
              make_input_filenames(c.stem, c.suffix, c.count, c.first_id))
        << c.stem << c.suffix << " x" << c.count;
}

// num_chains=2147483647 used to end in a bare "std::bad_alloc" while the
// output names were made.
TEST(file_names, more_names_than_memory_holds_are_named) {
  // This has to come first. Where the address space cannot be capped, the calls below would really
  // try to build billions of strings.
  if (!velk_test::address_space_cap_works) GTEST_SKIP() << "sanitizer build";
  velk_test::expect_allocation_error(
      [] { make_filenames("out/run.csv", "", ".csv", 2147483647u, 1); },
      "Not enough memory for the names of 2147483647 files, out/run_1.csv to "
      "out/run_2147483647.csv.");
  // The last number wraps here: starting from 2, the 4294967295th name has the number 4294967296,
  // which is 0 in 32 bits. The message has to show the name the run would have used.
  velk_test::expect_allocation_error(
      [] { make_filenames("fit", "_metric", ".json", 4294967295u, 2); },
      "Not enough memory for the names of 4294967295 files, "
      "fit_metric_2.json to fit_metric_0.json.");
  velk_test::expect_allocation_error(
      [] { make_input_filenames("inits", ".json", 2147483647u, 1); },
      "Not enough memory for the names of 2147483647 files, inits_1.json to "
      "inits_2147483647.json.");
}

// Two names are similar when the shorter is the end of the longer and a slash stands before it.
// "put.csv" ends "output.csv" but starts in the middle of a name, and a/b.csv and c/b.csv share
// only their last part. An empty name is similar to nothing, not even to another empty one.
TEST(file_names, similar_names_end_with_each_other_at_a_path_boundary) {
  struct similar_case {
    std::string a;
    std::string b;
    bool similar;
  };
  const std::vector<similar_case> cases = {
      {"output.csv", "output.csv", true},
      {"output.csv", "./output.csv", true},
      {"output.csv", "results/output.csv", true},
      {"output.csv", "x/./output.csv", true},
      {"/abs/output.csv", "output.csv", true},
      {"output.csv", "output2.csv", false},
      {"output.csv", "put.csv", false},
      {"output.csv", "_output.csv", false},
      {"output.csv", ".output.csv", false},
      {"out.csv", "out.json", false},
      {"a/b.csv", "c/b.csv", false},
      {"", "output.csv", false},
      {"output.csv", "", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.similar, check_approx_same_file(c.a, c.b)) << c.a << " " << c.b;
    // The relation must not depend on the order of the arguments, so each pair is tried both ways
    // round.
    EXPECT_EQ(c.similar, check_approx_same_file(c.b, c.a)) << c.b << " " << c.a;
  }
}

TEST(file_names, ill_formed_output_names) {
  // Refused are names ending in a slash, in two dots, or in a dot that is a path component after a
  // slash.
  for (const std::string name : {"dir/", "/", "..", "a..", "a/..", "a/.", "/."}) {
    try {
      validate_output_filename(name);
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test.
      ADD_FAILURE() << name << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ("Ill-formed output filename " + name + "\n", e.what());
    }
  }
  // A single dot, a trailing dot and even the empty name pass this check. It looks at the form of
  // the name only: the directory in dir/out.csv is never created here.
  for (const std::string name : {"", ".", "a.b", "a.", "./a", "dir/out.csv"})
    EXPECT_NO_THROW(validate_output_filename(name)) << name;
}

}  // namespace
