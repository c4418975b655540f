// The top-level parser: its return protocol, usage, help, info, mistyped
// words with suggestions, and the rule that each top-level argument is
// parsed once.

#include "cmdline_harness.hpp"

#include <velk/cmdline/arguments/arg_seed.hpp>
#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/list_argument.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velk_test::parsed_tree;

// Captures the text that parsing no words writes to info. The help test uses it as the expected
// tail of its output, so the usage wording is pinned only in the golden file.
std::string usage() {
  parsed_tree t;
  return t.parse({}).info;
}

// An empty command line is a failure, yet its text goes to info and err stays empty. The code is
// 64 and the help flag stays false, which separates it from a requested help, where the code is 0
// and the flag is true.
TEST(argument_parser, no_words_prints_the_usage_and_fails) {
  parsed_tree t;
  const auto out = t.parse({});
  EXPECT_EQ(64, out.code);
  EXPECT_FALSE(out.help_flag);
  EXPECT_EQ("", out.err);
  velk_test::expect_golden("usage.txt", out.info);
}

// Whatever node the help word reaches, the top-level parser adds the usage after that node's
// block. A bare "help" reaches no node and prints the usage alone.
TEST(argument_parser, help_words_end_with_success_and_the_usage) {
  // Taken from a parse of its own, then used both for the golden comparison and to build one of
  // the expected texts below.
  const std::string help_all = [] {
    parsed_tree t;
    return t.parse({"help-all"}).info;
  }();
  velk_test::expect_golden("help_all.txt", help_all);

  const std::string sample_help =
      "sample\n"
      "  Bayesian inference with Markov Chain Monte Carlo\n"
      "  Valid subarguments: num_samples, num_warmup, save_warmup, thin, "
      "adapt, algorithm, num_chains\n"
      "\n";
  const std::string seed_help =
      "seed=<x>\n"
      "  Random number generator seed\n"
      "  Valid values: non-negative integer < 4294967296  or -1 to generate "
      "seed from system time\n"
      "  Defaults to -1\n"
      "\n";
  const struct {
    std::vector<std::string> words;
    // What must come before the usage. For help-all it is the captured text with the length of the
    // usage cut from its end; adding the usage back gives the same text only if the output really
    // ends with it.
    std::string before_usage;
  } cases[] = {
      {{"help"}, ""},
      {{"help", "nonsense=1"}, ""},
      {{"help-all"}, help_all.substr(0, help_all.size() - usage().size())},
      {{"sample", "help"}, sample_help},
      {{"method=sample", "help", "thin=0"}, sample_help},
      {{"random", "seed", "help"}, seed_help},
      {{"sample", "num_samples=10", "random", "help"},
       "random\n"
       "  Random number configuration\n"
       "  Valid subarguments: seed\n"
       "\n"},
      {{"id=2", "method", "help"},
       "method=<list element>\n"
       "  Analysis method (Note that method= is optional)\n"
       "  Valid values: sample, optimize, variational, diagnose, "
       "generate_quantities, pathfinder, log_prob, laplace\n"
       "  Defaults to sample\n"
       "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.front() + " ... " + c.words.back());
    // Each case needs its own tree, because values set by one parse remain in its nodes.
    parsed_tree t;
    const auto out = t.parse(c.words);
    EXPECT_EQ(0, out.code);
    EXPECT_TRUE(out.help_flag);
    EXPECT_EQ(c.before_usage + usage(), out.info);
    // Words after the help word cause no complaint: neither nonsense=1 nor the invalid thin=0
    // leaves a message.
    EXPECT_EQ("", out.err);
  }
  // rfind with position 0 can match only at the very start, so it returns 0 if the text begins
  // with this string and npos otherwise.
  EXPECT_EQ(
      0, help_all.rfind("  method=<list element>\n"
                        "    Analysis method (Note that method= is optional)\n",
                        0));
}

// info ends the parse like a help word does, with code 0 and the help flag raised, but without the
// usage. It works after a method too, and the words behind it are ignored, even "help".
TEST(argument_parser, info_prints_versions_and_flags_only) {
  for (const auto& words : std::vector<std::vector<std::string>>{
           {"info"}, {"info", "help"}, {"sample", "info", "nonsense"}}) {
    parsed_tree t;
    const auto out = t.parse(words);
    EXPECT_EQ(0, out.code);
    EXPECT_TRUE(out.help_flag);
    // The whole text is compared, so the test passes only in a build where these five options are
    // off.
    EXPECT_EQ(
        "velk_version_major = 1\n"
        "velk_version_minor = 0\n"
        "velk_version_patch = 0\n"
        "VELK_THREADS=false\n"
        "VELK_MPI=false\n"
        "VELK_OPENCL=false\n"
        "VELK_NO_RANGE_CHECKS=false\n"
        "VELK_CPP_OPTIMS=false\n",
        out.info);
    EXPECT_EQ("", out.err);
  }
}

struct failure_case {
  const char* label;
  std::vector<std::string> words;
  // The complete text expected on err, so a missing or additional message fails the case.
  std::string err;
};

// An unclaimed word is reported with the paths found for its name part, and the parse goes no
// further. If no method has been parsed by then, the method message follows. A refused value ends
// the parse earlier: method=sampel gives only its own error and not the method message as well.
TEST(argument_parser, failures_report_on_err_and_return_64) {
  const std::vector<failure_case> cases = {
      {"no method", {"id=3"}, "A method must be specified!\n"},
      {"no method, only groups",
       {"data", "file=x.json", "output"},
       "A method must be specified!\n"},
      {"a sub-argument before any method",
       {"num_samples=10", "sample"},
       "num_samples=10 is either mistyped or misplaced.\n"
       "Perhaps you meant one of the following valid configurations?\n"
       "  method=sample num_samples=<int>\n"
       "A method must be specified!\n"},
      {"a word with no suggestion",
       {"sample", "frobnicate=2"},
       "frobnicate=2 is either mistyped or misplaced.\n"},
      {"opencl",
       {"opencl"},
       "opencl is either mistyped or misplaced.\n"
       "Re-compile the model with VELK_OPENCL to use OpenCL CmdVelk "
       "arguments.\n"
       "A method must be specified!\n"},
      {"opencl after a method",
       {"sample", "opencl"},
       "opencl is either mistyped or misplaced.\n"
       "Re-compile the model with VELK_OPENCL to use OpenCL CmdVelk "
       "arguments.\n"},
      {"an invalid value stops the parse",
       {"sample", "num_samples=-1", "frobnicate"},
       "-1 is not a valid value for \"num_samples\"\n"
       "  Valid values: 0 <= num_samples\n"},
      {"an invalid method",
       {"method=sampel"},
       "sampel is not a valid value for \"method\"\n"
       "  Valid values: sample, optimize, variational, diagnose, "
       "generate_quantities, pathfinder, log_prob, laplace\n"},
      {"a second bare method word is not rewritten",
       {"sample", "optimize"},
       "optimize is either mistyped or misplaced.\n"
       "Perhaps you meant one of the following valid configurations?\n"
       "  method=optimize\n"},
      {"the method is parsed once",
       {"method=sample", "method=optimize"},
       "method=optimize is either mistyped or misplaced.\n"
       "Perhaps you meant one of the following valid configurations?\n"
       "  method=<list_element>\n"},
      {"a top-level group is parsed once",
       {"sample", "output", "file=a.csv", "output", "file=b.csv"},
       "output is either mistyped or misplaced.\n"
       "Perhaps you meant one of the following valid configurations?\n"
       "  output\n"},
      {"a top-level value is parsed once",
       {"id=2", "sample", "id=3"},
       "id=3 is either mistyped or misplaced.\n"
       "Perhaps you meant one of the following valid configurations?\n"
       "  id=<int>\n"},
      {"a group given a value",
       {"sample", "adapt=1"},
       "adapt=1 is either mistyped or misplaced.\n"
       "Perhaps you meant one of the following valid configurations?\n"
       "  method=sample adapt\n"
       "  method=variational adapt\n"},
      {"a setting of an algorithm not chosen",
       {"method=optimize", "algorithm=newton", "init_alpha=0.1"},
       "init_alpha=0.1 is either mistyped or misplaced.\n"
       "Perhaps you meant one of the following valid configurations?\n"
       "  method=optimize algorithm=bfgs init_alpha=<double>\n"
       "  method=optimize algorithm=lbfgs init_alpha=<double>\n"
       "  method=pathfinder init_alpha=<double>\n"},
      {"history_size belongs to lbfgs only",
       {"optimize", "algorithm=bfgs", "history_size=3"},
       "history_size=3 is either mistyped or misplaced.\n"
       "Perhaps you meant one of the following valid configurations?\n"
       "  method=optimize algorithm=lbfgs history_size=<int>\n"
       "  method=pathfinder history_size=<int>\n"},
      {"a file name shared by data and output",
       {"file=x.json"},
       "file=x.json is either mistyped or misplaced.\n"
       "Perhaps you meant one of the following valid configurations?\n"
       "  data file=<string>\n"
       "  output file=<string>\n"
       "A method must be specified!\n"},
      {"words after an unclaimed word are not examined",
       {"sample", "bogus", "num_samples=-5", "opencl"},
       "bogus is either mistyped or misplaced.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    parsed_tree t;
    const auto out = t.parse(c.words);
    EXPECT_EQ(64, out.code);
    EXPECT_FALSE(out.help_flag);
    // Unlike an empty command line, these failures do not print the usage.
    EXPECT_EQ("", out.info);
    EXPECT_EQ(c.err, out.err);
  }
}

// The short and the long form must give the same result. The third list shows that the method word
// need not come first on the line.
TEST(argument_parser, a_bare_method_word_means_method_equals_it) {
  for (const auto& words : std::vector<std::vector<std::string>>{
           {"variational"}, {"method=variational"}, {"id=2", "variational"}}) {
    parsed_tree t;
    const auto out = t.parse(words);
    EXPECT_EQ(0, out.code) << out.err;
    EXPECT_EQ("", out.err);
    EXPECT_EQ("", out.info);
    EXPECT_FALSE(out.help_flag);
    // The selected name is read back from the list itself, since a return code of 0 would not show
    // which method was chosen. The cast relies on method being a list argument.
    auto* method = static_cast<cmdvelk::list_argument*>(t.parser.arg("method"));
    EXPECT_EQ("variational", method->value());
  }
}

// Groups are claimed by the whole word and values by the part before the equals sign. Once a group
// is claimed it takes the words that follow, so the first file goes to data and the second to
// output.
TEST(argument_parser, top_level_words_are_claimed_by_whole_word_or_name) {
  parsed_tree t;
  const auto out = t.parse({"data", "file=d.json", "id=3", "sample", "output",
                            "file=o.csv", "init=0.5", "random", "seed=7"});
  ASSERT_EQ(0, out.code) << out.err;
  const std::string printed = t.printed();
  // Each pattern includes the line before the value where there is a group, which ties the value
  // to its owner: "file = o.csv" must stand directly under output. The leading newline keeps a
  // nested line from matching.
  for (const char* line :
       {"\nid = 3\n", "\ndata\n  file = d.json\n", "\ninit = 0.5\n",
        "\nrandom\n  seed = 7\n", "\noutput\n  file = o.csv\n"})
    EXPECT_NE(std::string::npos, printed.find(line)) << line;
  // The method is printed first and has no newline in front of it, so it is checked as the start
  // of the text instead.
  EXPECT_EQ(0, printed.rfind("method = sample (Default)\n", 0));
}

// The match is case-sensitive and limited to the top level: "Method" finds nothing, and neither
// does "seed", which is a child of random.
TEST(argument_parser, arg_finds_top_level_arguments_by_exact_name) {
  parsed_tree t;
  for (const char* name :
       {"method", "id", "data", "init", "random", "output", "num_threads"}) {
    // Stops the test on null, because the next line dereferences the result.
    ASSERT_NE(nullptr, t.parser.arg(name)) << name;
    EXPECT_EQ(name, t.parser.arg(name)->name());
  }
  EXPECT_EQ(nullptr, t.parser.arg("Method"));
  EXPECT_EQ(nullptr, t.parser.arg("seed"));
  EXPECT_EQ(nullptr, t.parser.arg(""));
}

// The seed is printed as the drawn number, which may differ between runs, so the test swaps it for
// a fixed marker before comparing with the golden text.
TEST(argument_parser, the_untouched_tree_prints_with_the_drawn_seed) {
  parsed_tree t;
  ASSERT_EQ(0, t.parse({"sample"}).code);
  // get_arg follows the names downward, first random and then seed. The cast to the concrete type
  // is needed to reach drawn_value.
  auto* seed = static_cast<cmdvelk::arg_seed*>(
      cmdvelk::get_arg(t.parser, "random", "seed"));
  ASSERT_NE(nullptr, seed);
  const std::string printed = t.printed();
  // No seed word was given, so the line carries the default mark although it shows the drawn
  // number.
  const std::string seed_line =
      "\n  seed = " + std::to_string(seed->drawn_value()) + " (Default)\n";
  const std::size_t at = printed.find(seed_line);
  // This check must come before the replacement: passing npos as the position to replace would
  // throw std::out_of_range.
  ASSERT_NE(std::string::npos, at) << printed;
  std::string canonical = printed;
  canonical.replace(at, seed_line.size(), "\n  seed = <seed> (Default)\n");
  velk_test::expect_golden("default_tree.txt", canonical);
}

// Compares the text only up to the id line, which leaves the seed further down out of it. The
// method line has no default mark because sample is the default, while the nodes below optimize
// are untouched and keep theirs.
TEST(argument_parser, the_parsed_optimize_tree) {
  parsed_tree t;
  ASSERT_EQ(0, t.parse({"optimize"}).code);
  const std::string printed = t.printed();
  // The numbers have the default stream format with six significant digits: 10000 stays as it is,
  // while ten million becomes 1e+07, and 0.001 stays while smaller tolerances switch to an
  // exponent.
  EXPECT_EQ(0, printed.rfind("method = optimize\n"
                             "  optimize\n"
                             "    algorithm = lbfgs (Default)\n"
                             "      lbfgs\n"
                             "        init_alpha = 0.001 (Default)\n"
                             "        tol_obj = 1e-12 (Default)\n"
                             "        tol_rel_obj = 10000 (Default)\n"
                             "        tol_grad = 1e-08 (Default)\n"
                             "        tol_rel_grad = 1e+07 (Default)\n"
                             "        tol_param = 1e-08 (Default)\n"
                             "        history_size = 5 (Default)\n"
                             "    jacobian = false (Default)\n"
                             "    iter = 2000 (Default)\n"
                             "    save_iterations = false (Default)\n"
                             "id = 1 (Default)\n",
                             0))
      << printed;
}

}  // namespace
