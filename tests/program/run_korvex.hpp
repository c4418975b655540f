#ifndef KORVEX_TESTS_PROGRAM_RUN_KORVEX_HPP
#define KORVEX_TESTS_PROGRAM_RUN_KORVEX_HPP

#include <map>
#include <string>
#include <vector>

namespace korvex_test {

// Files by name relative to a run's directory, with their contents.
using file_set = std::map<std::string, std::string>;

// What one run of the program did.
struct run_result {
  int status;  // the exit status; 128 + the signal for a killed run
  std::string out;
  std::string err;
  // Every file the run created or changed, by name relative to its
  // directory; input files it left as they were are not listed.
  file_set files;
};

// Limits the child process starts the program under; 0 keeps the test's
// own.
struct run_limits {
  // The soft and hard limits on open files (RLIMIT_NOFILE).
  unsigned long open_files_soft = 0;
  unsigned long open_files_hard = 0;
  // The address space in bytes (RLIMIT_AS, as ulimit -v sets it).
  unsigned long address_space = 0;
};

// Runs the freshly built korvex binary, as "korvex <args...>", in a fresh
// temporary directory holding only `inputs` (names may contain
// directories) and the symbolic links `links` (name to target, such as
// /dev/full), and removes the directory afterwards. A run that takes more
// than two minutes is killed.
run_result run_korvex(const std::vector<std::string>& args,
                      const file_set& inputs = {}, const file_set& links = {},
                      const run_limits& limits = {});

// A run of the program started in the background, as run_korvex starts
// it, for a test that acts while it runs. Owns the process and the
// directory: the destructor kills a run still going and removes both.
class background_run {
 public:
  background_run(const std::vector<std::string>& args,
                 const file_set& inputs);
  ~background_run();
  background_run(const background_run&) = delete;
  background_run& operator=(const background_run&) = delete;

  // The content of a file of the run's directory as it is now; empty for
  // a file that does not exist.
  std::string read(const std::string& name) const;

  // Stops the process (SIGSTOP), which takes effect once a write in
  // progress is done, and waits until it has stopped.
  void suspend();

  // Sends the signal, waits for the end of the process and returns what
  // the run did.
  run_result stop(int signal);

 private:
  std::string base_;
  file_set inputs_;
  int pid_;
  int ended_ = -1;  // the status of a run that ended before it stopped
};

// The file set {"small.data.json": the shipped small example}, plus
// `more`; commands name the data as "data file=small.data.json".
file_set with_small_data(const file_set& more = {});

// One subject, 20 trials: a data set on which every optimizer converges.
// With two or more subjects a group scale that collapses to zero makes the
// density unbounded; with one subject and the Jacobian it is bounded and
// every run ends normally. Its supremum still lies at phi_sd = 0: the
// direction that separates phi from its group mean phi_mu stiffens there
// (curvature 1 / phi_sd^2) and is not stationary, while the direction that
// moves them together is.
inline constexpr char one_subject_data[] = R"({
  "nSubjects": 1, "nTrials": 20, "nConditions": 1,
  "choice": [[[1, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 3, 4, 4, 4, 3, 4, 4, 1]]],
  "reward": [[[32, 33, 69, 58, 64, 57, 82, 70, 73, 73, 63, 67, 42, 70, 67,
               72, 41, 67, 58, 46]]]
})";

// The words of a command followed by "data file=small.data.json", then
// `more` (the output, random and other top-level groups).
std::vector<std::string> with_data(std::vector<std::string> args,
                                   const std::vector<std::string>& more = {});

// The names of a file set, in order.
std::vector<std::string> file_names(const file_set& files);

// The model's 12 parameter columns on the small example, in output order,
// joined by commas.
extern const std::string parameter_names;

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// The lines of a CSV text that are not comments: the header, then the
// rows; blank lines are dropped.
std::vector<std::string> csv_lines(const std::string& text);

// The comma-separated fields of one line.
std::vector<std::string> fields_of(const std::string& line);

// The column called `name` of a CSV text, as numbers, one per row.
std::vector<double> column(const std::string& csv, const std::string& name);

// The text with each line that changes from run to run replaced by
// "<masked>": the start time, elapsed times and the gradient timing.
std::string mask_run_details(const std::string& text);

// Compares a text with tests/program/golden/<name>; with VELK_UPDATE_GOLDEN
// set in the environment the file is rewritten instead.
void expect_golden(const std::string& name, const std::string& text);

}  // namespace korvex_test

#endif
