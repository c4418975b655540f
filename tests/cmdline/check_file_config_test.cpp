/*
 * Parses whole command lines and checks what is derived from the tree before a run: the list of
 * files it will touch, the number of files it will write, and the verdict on their names. The
 * listing and counting tests work on names alone and must agree with each other on the number of
 * outputs. The configuration tests need real files, links and directories, so each case first gets
 * a scratch directory, then runs its setup, and only then asks for the verdict. A verdict is
 * compared as text, with the empty string standing for acceptance.
 */
#include <velk/cmdline/check_file_config.hpp>
#include <velk/cmdline/run_files.hpp>

#include <cmdline/cmdline_harness.hpp>
#include <cmdline/scratch_dir.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk_test::scratch_dir;

// "role name" per file, outputs marked ">".
std::vector<std::string> listed(const std::vector<std::string>& words,
                                unsigned int chains, unsigned int id) {
  // The tree has to outlive the call below, since the listing reads the parsed values through
  // t.parser.
  velk_test::parsed_tree t;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. After a
  // failed parse the listing still runs, and the comparison in the caller is then likely to fail
  // as well.
  EXPECT_EQ(0, t.parse(words).code);
  std::vector<std::string> lines;
  for (const auto& f : cmdvelk::list_run_files(t.parser, chains, id))
    lines.push_back((f.output ? "> " : "< ") + f.role + " " + f.name);
  return lines;
}

// One command line with the exact listing it must give. The files are compared as an ordered
// vector, so the sequence matters: outputs come before inputs, and chains are in ascending order
// within a role.
struct listing_case {
  std::vector<std::string> words;
  // Passed to the listing separately and not taken from words, so the two must be kept in step by
  // hand. For pathfinder it carries num_paths.
  unsigned int chains;
  std::vector<std::string> files;
};

// The second case shows most of the rules at once. Two chains give two outputs, two diagnostics
// and two metric files, the configuration is written once, and init lists the numbered names as
// well as the plain one. A numeric init such as 0.5 is a radius and adds no file. Pathfinder with
// several paths names per-path files only when single paths are saved or a diagnostic file is
// given, and its combined output comes last.
TEST(list_run_files, every_file_the_run_creates_or_reads) {
  const std::vector<listing_case> cases = {
      {{"sample"}, 1, {"> output output.csv"}},
      {{"sample", "num_chains=2", "adapt", "save_metric=1", "data",
        "file=d.json", "init=inits.json", "output", "file=o.csv",
        "diagnostic_file=dg.csv", "save_cmdvelk_config=1"},
       2,
       {"> output o_1.csv", "> output o_2.csv", "> diagnostic dg_1.csv",
        "> diagnostic dg_2.csv", "> adapted metric o_metric_1.json",
        "> adapted metric o_metric_2.json", "> configuration o_config.json",
        "< data d.json", "< init inits_1.json", "< init inits_2.json",
        "< init inits.json"}},
      // Without adaptation the run stops before any metric file is made.
      {{"sample", "adapt", "engaged=0", "save_metric=1"},
       1,
       {"> output output.csv"}},
      {{"sample", "algorithm=hmc", "metric_file=m.json", "init=0.5"},
       1,
       {"> output output.csv", "< metric_file m.json"}},
      {{"sample", "algorithm=fixed_param", "init=i.R"},
       1,
       {"> output output.csv", "< init i.R"}},
      {{"laplace", "mode=m.csv", "output", "diagnostic_file=d"},
       1,
       {"> output output.csv", "> diagnostic d.json", "< mode m.csv"}},
      {{"optimize", "output", "file=o", "diagnostic_file=d"},
       1,
       {"> output o.csv", "> diagnostic d.csv"}},
      {{"generate_quantities", "fitted_params=run.1.csv", "num_chains=1"},
       1,
       {"> output output.csv", "< fitted_params run.1.csv"}},
      {{"generate_quantities", "fitted_params=run.1.csv", "num_chains=2"},
       2,
       {"> output output_1.csv", "> output output_2.csv",
        "< fitted_params run.1_1.csv", "< fitted_params run.1_2.csv"}},
      {{"generate_quantities", "fitted_params=fit.json"},
       1,
       {"> output output.csv"}},
      {{"log_prob", "constrained_params=c.csv", "unconstrained_params=u.R"},
       1,
       {"> output output.csv", "< constrained_params c.csv",
        "< unconstrained_params u.R"}},
      {{"pathfinder", "num_paths=1", "save_single_paths=1"},
       1,
       {"> output output.csv", "> diagnostic output.json"}},
      {{"pathfinder", "num_paths=1"}, 1, {"> output output.csv"}},
      {{"pathfinder", "num_paths=2"}, 2, {"> output output.csv"}},
      {{"pathfinder", "num_paths=2", "output", "diagnostic_file=d.json"},
       2,
       {"> output output_path_1.csv", "> output output_path_2.csv",
        "> diagnostic d_path_1.json", "> diagnostic d_path_2.json",
        "> output output.csv"}},
      {{"pathfinder", "num_paths=2", "save_single_paths=1", "output",
        "file=p"},
       2,
       {"> output p_path_1.csv", "> output p_path_2.csv",
        "> diagnostic p_path_1.json", "> diagnostic p_path_2.json",
        "> output p.csv"}},
  };
  // The message shows the method only; which of its cases failed has to be read from the two
  // printed lists.
  for (const auto& c : cases)
    EXPECT_EQ(c.files, listed(c.words, c.chains, 1)) << c.words[0];
}

// The outputs are counted without naming them, so that a run of 2^31 - 1
// chains costs nothing to count; the count is that of the listing.
TEST(list_outputs, counts_the_files_without_naming_them) {
  struct count_case {
    std::vector<std::string> words;
    unsigned int chains;
    // Wider than 32 bits because the total can exceed the number of chains: 3 * 2147483647 is
    // 6442450941, which no 32-bit integer holds.
    unsigned long long count;
  };
  // Both totals of 10 add up per kind. Three chains write 3 outputs, 3 diagnostics and 3 metric
  // files plus one configuration. Four saved paths write 4 CSV and 4 JSON files plus the combined
  // output and one configuration. Without saved paths pathfinder writes a single file, whatever
  // num_paths is.
  const std::vector<count_case> cases = {
      {{"sample"}, 1, 1},
      {{"sample", "num_chains=3", "adapt", "save_metric=1", "output",
        "diagnostic_file=d.csv", "save_cmdvelk_config=1"},
       3,
       10},
      {{"sample", "num_chains=2147483647", "adapt", "save_metric=1", "output",
        "diagnostic_file=d.csv"},
       2147483647u,
       3ULL * 2147483647},
      {{"laplace", "mode=m.csv", "output", "diagnostic_file=d"}, 1, 2},
      {{"pathfinder", "num_paths=4"}, 4, 1},
      {{"pathfinder", "num_paths=4", "save_single_paths=1", "output",
        "save_cmdvelk_config=1"},
       4,
       10},
      {{"pathfinder", "num_paths=2147483647"}, 2147483647u, 1},
  };
  for (const count_case& c : cases) {
    velk_test::parsed_tree t;
    // Fatal here, unlike in listed: a tree that did not parse would make the counts below
    // meaningless, so the test stops.
    ASSERT_EQ(0, t.parse(c.words).code);
    const auto outputs = cmdvelk::list_outputs(t.parser, c.chains);
    EXPECT_EQ(c.count, cmdvelk::count_outputs(outputs)) << c.words.back();
    // The listing makes one string per file, which for 2147483647 chains would need far more
    // memory than a test should take. The comparison with it is limited to small runs; the huge
    // ones rely on the expected count alone.
    if (c.chains < 10) {
      std::size_t listed_outputs = 0;
      // Adds 1 for an output and 0 for an input, so the laplace case has three entries, the mode
      // file among them, but counts two. The starting id of 1 only affects the names.
      for (const auto& f : cmdvelk::list_run_files(t.parser, c.chains, 1))
        listed_outputs += f.output;
      EXPECT_EQ(c.count, listed_outputs) << c.words.back();
    }
  }
}

// One situation on disk plus a command line, with the message that must come out.
struct config_case {
  std::string what;
  std::vector<std::string> words;
  // A callable and not a finished action, because the table is built before any scratch directory
  // exists. It has to run later, once the directory for its own case is there.
  std::function<void()> setup;
  std::string message;  // empty: accepted
};

// Turns the outcome into a string so that accepted and refused cases can share one comparison.
// Only std::invalid_argument counts as a refusal; another exception type passes through and fails
// the test.
std::string check(const std::vector<std::string>& words) {
  velk_test::parsed_tree t;
  // The parser has to accept every command line used here, even one with file=dir/. What is wrong
  // with the names is found by check_file_config, not by parsing.
  EXPECT_EQ(0, t.parse(words).code);
  try {
    cmdvelk::check_file_config(t.parser);
  } catch (const std::invalid_argument& e) {
    // The return value is a std::string, so the text is copied before the exception object goes
    // away.
    return e.what();
  }
  return "";
}

// Only the existence of the file matters, so the content is arbitrary.
void touch(const std::string& name) { scratch_dir::write(name, "x\n"); }

TEST(check_file_config, refuses_names_and_conflicts) {
  // The ending of the second kind of message only. The "names are identical" messages have their
  // own ending and are written out in full.
  const std::string same = " are the same file, must be different.\n";
  // Names are compared after numbering and after a missing suffix is added, so a conflict is
  // reported as o_1.csv, not o.csv, and the first conflicting chain is the one named. Files need
  // not exist to clash: two new outputs of one name, or a dangling link and its target, would be
  // created as one file. A pipe is exempt, as writing to it twice overwrites nothing.
  const std::vector<config_case> cases = {
      {"defaults", {"sample"}, [] {}, ""},
      {"ill-formed output",
       {"sample", "output", "file=dir/"},
       [] {},
       "Ill-formed output filename dir/\n"},
      {"ill-formed diagnostic",
       {"sample", "output", "diagnostic_file=a/.."},
       [] {},
       "Ill-formed output filename a/..\n"},
      {"log_prob input named as the output",
       {"log_prob", "constrained_params=output.csv"},
       [] { touch("output.csv"); },
       "Filename conflict, constrained_params file output.csv and output "
       "file names are identical, must be different.\n"},
      {"similar through ./",
       {"log_prob", "unconstrained_params=./output.csv"},
       [] {},
       "Filename conflict, unconstrained_params file ./output.csv and "
       "output file names are identical, must be different.\n"},
      {"similar in another directory",
       {"generate_quantities", "fitted_params=old/output.csv"},
       [] {},
       "Filename conflict, fitted_params file old/output.csv and output "
       "file names are identical, must be different.\n"},
      {"similar tails across a name boundary do not conflict",
       {"log_prob", "constrained_params=put.csv"},
       [] { touch("put.csv"); },
       ""},
      {"mode named as the output",
       {"laplace", "mode=out.csv", "output", "file=out.csv"},
       [] {},
       "Filename conflict, mode file out.csv and output file names are "
       "identical, must be different.\n"},
      {"data file overwritten by the output",
       {"sample", "data", "file=out.csv", "output", "file=./out.csv"},
       [] { touch("out.csv"); },
       "Filename conflict, data file out.csv and output file ./out.csv"
           + same},
      {"data file through a symbolic link",
       {"sample", "data", "file=link.R"},
       [] {
         // output.csv is the default output name, so the link leads to the very file this run
         // would write although the two names have nothing in common.
         touch("output.csv");
         std::filesystem::create_symlink("output.csv", "link.R");
       },
       "Filename conflict, data file link.R and output file output.csv"
           + same},
      {"data file as a hard link",
       {"sample", "data", "file=hard.R"},
       [] {
         // The target must exist before a hard link to it can be made. Afterwards both names are
         // equal entries for one inode, which resolving paths cannot reveal; the files themselves
         // have to be compared.
         touch("output.csv");
         std::filesystem::create_hard_link("output.csv", "hard.R");
       },
       "Filename conflict, data file hard.R and output file output.csv"
           + same},
      {"distinct existing files",
       {"sample", "data", "file=d.R"},
       [] {
         // Both files exist, so acceptance here shows that two real files were told apart and not
         // that one was missing.
         touch("output.csv");
         touch("d.R");
       },
       ""},
      {"output and diagnostic file",
       {"sample", "output", "file=o.csv", "diagnostic_file=o.csv"},
       [] {},
       "Filename conflict, output file o.csv and diagnostic file o.csv"
           + same},
      {"output and diagnostic file of the second chain",
       {"sample", "num_chains=2", "output", "file=o.csv",
        "diagnostic_file=dir/../o.csv"},
       [] { std::filesystem::create_directory("dir"); },
       "Filename conflict, output file o_1.csv and diagnostic file "
       "dir/../o_1.csv"
           + same},
      {"two outputs through a dangling link",
       {"sample", "output", "file=link.csv", "diagnostic_file=target.csv"},
       [] { std::filesystem::create_symlink("target.csv", "link.csv"); },
       "Filename conflict, output file link.csv and diagnostic file "
       "target.csv"
           + same},
      {"per-chain initial values overwritten by the outputs",
       {"sample", "num_chains=2", "init=inits.json", "output",
        "file=inits.json"},
       [] {},
       "Filename conflict, init file inits_1.json and output file "
       "inits_1.json"
           + same},
      {"initial values named as the output",
       {"optimize", "init=output.csv"},
       [] { touch("output.csv"); },
       "Filename conflict, init file output.csv and output file output.csv"
           + same},
      {"inverse metric overwritten by the adapted metric",
       {"sample", "adapt", "save_metric=1", "algorithm=hmc",
        "metric_file=output_metric.json"},
       [] {},
       "Filename conflict, metric_file file output_metric.json and adapted "
       "metric file output_metric.json"
           + same},
      {"data file overwritten by the configuration file",
       {"sample", "data", "file=output_config.json", "output",
        "save_cmdvelk_config=1"},
       [] {},
       "Filename conflict, data file output_config.json and configuration "
       "file output_config.json"
           + same},
      {"single path CSV and JSON of one name",
       {"pathfinder", "num_paths=1", "save_single_paths=1", "output",
        "file=out.json"},
       [] {},
       "Filename conflict, output file out.json and diagnostic file out.json"
           + same},
      {"combined Pathfinder file over the data",
       {"pathfinder", "num_paths=2", "data", "file=x.csv", "output",
        "file=x.csv"},
       [] {},
       "Filename conflict, data file x.csv and output file x.csv" + same},
      {"Laplace diagnostics over the mode file",
       {"laplace", "mode=m.json", "output", "diagnostic_file=m.json"},
       [] {},
       "Filename conflict, mode file m.json and diagnostic file m.json"
           + same},
      // A name without a suffix gains ".csv": /dev/null is no exception.
      {"a name without a suffix given twice",
       {"sample", "output", "file=/dev/null", "diagnostic_file=/dev/null"},
       [] {},
       "Filename conflict, output file /dev/null.csv and diagnostic file "
       "/dev/null.csv"
           + same},
      {"pipes and devices may be named twice",
       {"sample", "output", "file=p.csv", "diagnostic_file=p.csv"},
       [] { ASSERT_EQ(0, ::mkfifo("p.csv", 0600)); },
       ""},
      {"missing output directory",
       {"sample", "output", "file=nodir/out.csv"},
       [] {},
       "Can't create output file, \"nodir/out.csv\": No such file or "
       "directory\n"},
      {"missing diagnostic directory",
       {"sample", "output", "diagnostic_file=nodir/d.csv"},
       [] {},
       "Can't create output file, \"nodir/d.csv\": No such file or "
       "directory\n"},
      {"output inside a regular file",
       {"sample", "output", "file=f.txt/x.csv"},
       [] { scratch_dir::write("f.txt", "x"); },
       "Can't create output file, \"f.txt/x.csv\": Not a directory\n"},
      {"output named as a directory",
       {"sample", "output", "file=d.csv"},
       [] { std::filesystem::create_directory("d.csv"); },
       "Can't create output file, \"d.csv\": Is a directory\n"},
      {"several chains cannot read an init file without a data suffix",
       {"sample", "num_chains=2", "init=inits.csv"},
       [] {},
       "file ending of .csv is not supported by cmdvelk"},
      {"several static chains",
       {"sample", "num_chains=2", "algorithm=hmc", "engine=static"},
       [] {},
       "Argument 'num_chains' is unavailable for the 'static' HMC engine."},
  };
  for (const auto& c : cases) {
    // Created anew for each case and removed at the end of the iteration, because many cases reuse
    // names: an output.csv or a directory d.csv left by an earlier one would change the verdict of
    // a later one. It must come before setup, which creates its files by relative name.
    scratch_dir dir;
    // A failed ASSERT inside a setup leaves only that lambda, so the check below still runs and
    // may report a second failure.
    c.setup();
    // An exact comparison, final newline included. The last two messages of the table end without
    // one.
    EXPECT_EQ(c.message, check(c.words)) << c.what;
  }
}

// A file the run cannot write is reported before anything is created.
TEST(check_file_config, unwritable_directory) {
  // Permission bits do not hold root back, so the refusal could not be provoked. The effective
  // user id is tested because it is the one that decides file access, and the skip leaves the test
  // before anything is created.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  scratch_dir dir;
  std::filesystem::create_directory("ro");
  // Without write permission no entry can be added to the directory. Execute permission stays, so
  // paths inside it can still be looked up and creating the file is the only step refused.
  std::filesystem::permissions("ro", std::filesystem::perms::owner_read
                                         | std::filesystem::perms::owner_exec);
  EXPECT_EQ("Can't create output file, \"ro/o.csv\": Permission denied\n",
            check({"sample", "output", "file=ro/o.csv"}));
  // Gives the owner full rights again while dir still exists. The expectation above is not fatal,
  // so this line is reached after a mismatch too.
  std::filesystem::permissions("ro", std::filesystem::perms::owner_all);
}

}  // namespace
