/*
 * Launches the korvex binary as a child process in a throwaway directory and turns its exit
 * status, output and files into values that tests can compare. Both ways of running share one
 * path: make_run_dir lays out the inputs, start forks and execs, wait_for reaps the child, and
 * collect reads the results and then deletes the directory. run_korvex chains these in one call,
 * while background_run splits them so a test can act in between. The remaining helpers build
 * command words and input sets, and parse, mask or compare the text a run produced.
 */
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvex_test {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty string, so callers cannot tell a missing file from
// an empty one.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A fresh directory <base>/run holding the inputs and the links; returns
// <base>, which also receives the run's stdout and stderr.
fs::path make_run_dir(const file_set& inputs, const file_set& links) {
  // mkdtemp replaces the X characters in place, so the string must be writable and afterwards
  // holds the real path.
  std::string pattern
      = (fs::path(::testing::TempDir()) / "korvex_run_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a directory from " + pattern);
  const fs::path base(pattern);
  const fs::path dir = base / "run";
  fs::create_directories(dir);
  for (const auto& input : inputs) write_file(dir / input.first, input.second);
  // Links come after the inputs. Only the inputs create subdirectories, so a link name containing
  // a directory needs an input in that same directory.
  for (const auto& link : links)
    fs::create_symlink(link.second, dir / link.first);
  return base;
}

// Starts the binary in <base>/run with stdout and stderr sent to files
// beside it; returns the process id.
pid_t start(const std::vector<std::string>& args, const fs::path& base,
            const run_limits& limits) {
  std::vector<std::string> words{"korvex"};
  words.insert(words.end(), args.begin(), args.end());
  // execv takes mutable char pointers and a null terminator. The pointers refer into `words`,
  // which must not change once they are taken. All of this, paths included, is built before the
  // fork because allocating memory is not async-signal-safe.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const fs::path dir = base / "run";
  const fs::path out = base / "stdout";
  const fs::path err = base / "stderr";

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in_fd = ::open("/dev/null", O_RDONLY);
    if (out_fd < 0 || err_fd < 0 || in_fd < 0 || ::chdir(dir.c_str()) != 0)
      ::_exit(126);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    // Ignored signals and the mask survive exec, and a test started in the
    // background of a script inherits SIGINT and SIGQUIT ignored: the run
    // gets them as a command run from a terminal does.
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    for (const int signal : {SIGINT, SIGQUIT, SIGPIPE})
      ::sigaction(signal, &by_default, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (limits.open_files_soft != 0 || limits.open_files_hard != 0) {
      rlimit open_files;
      // Reading the current limits first lets a field left at 0 keep its inherited value. A soft
      // limit above the hard one makes setrlimit fail, and the child exits with 126.
      if (::getrlimit(RLIMIT_NOFILE, &open_files) != 0) ::_exit(126);
      if (limits.open_files_hard != 0)
        open_files.rlim_max = limits.open_files_hard;
      if (limits.open_files_soft != 0)
        open_files.rlim_cur = limits.open_files_soft;
      if (::setrlimit(RLIMIT_NOFILE, &open_files) != 0) ::_exit(126);
    }
    if (limits.address_space != 0) {
      // Soft and hard are set to the same value, so an unprivileged program cannot raise its own
      // cap.
      const rlimit cap = {limits.address_space, limits.address_space};
      if (::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(126);
    }
    // The alarm survives exec: a hanging run is killed by SIGALRM.
    ::alarm(120);
    ::execv(KORVEX_BINARY, argv.data());
    ::_exit(127);
  }
  return pid;
}

// The exit status of the process; 128 + the signal for a killed one.
int wait_for(pid_t pid) {
  int status = 0;
  // Retries when a signal interrupts the wait.
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // SIGKILL (9) gives 137, and the SIGALRM (14) of a run that hangs gives 142.
  return 128 + WTERMSIG(status);
}

// What the run in <base> did; removes <base>.
run_result collect(const fs::path& base, int status, const file_set& inputs) {
  const fs::path dir = base / "run";
  run_result result;
  result.status = status;
  result.out = read_file(base / "stdout");
  result.err = read_file(base / "stderr");
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // Directories and links to devices such as /dev/full are skipped; reading the latter would
    // never reach an end.
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), dir).string();
    std::string content = read_file(entry.path());
    const auto input = inputs.find(name);
    // An input is listed only if its bytes differ now. One the run deleted leaves no trace in the
    // result.
    if (input == inputs.end() || input->second != content)
      result.files.emplace(name, std::move(content));
  }
  fs::remove_all(base);
  return result;
}

}  // namespace

run_result run_korvex(const std::vector<std::string>& args,
                      const file_set& inputs, const file_set& links,
                      const run_limits& limits) {
  const fs::path base = make_run_dir(inputs, links);
  return collect(base, wait_for(start(args, base, limits)), inputs);
}

background_run::background_run(const std::vector<std::string>& args,
                               const file_set& inputs)
    : base_(make_run_dir(inputs, {}).string()),
      inputs_(inputs),
      pid_(start(args, base_, {})) {}

background_run::~background_run() {
  // After stop(), pid_ is 0, and kill(0, ...) would signal the test's whole process group. After
  // suspend() saw the run end, the pid is already reaped and may belong to another process.
  if (pid_ > 0 && ended_ < 0) {
    ::kill(pid_, SIGKILL);
    wait_for(pid_);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor. After
  // stop() the directory is already gone, which is not an error.
  std::error_code ec;
  fs::remove_all(base_, ec);
}

std::string background_run::read(const std::string& name) const {
  return read_file(fs::path(base_) / "run" / name);
}

void background_run::suspend() {
  ::kill(pid_, SIGSTOP);
  // WUNTRACED makes waitpid return for a stopped child as well as an ended one. For a stopped
  // child neither test below holds, and ended_ stays -1.
  int status = 0;
  while (::waitpid(pid_, &status, WUNTRACED) < 0) {
  }
  // A run that ended first is reaped here.
  if (WIFEXITED(status)) ended_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended_ = 128 + WTERMSIG(status);
}

run_result background_run::stop(int signal) {
  // A run already reaped by suspend() is neither signalled nor waited for again; its recorded
  // status is used.
  int status = ended_;
  if (status < 0) {
    ::kill(pid_, signal);
    status = wait_for(pid_);
  }
  pid_ = 0;
  return collect(base_, status, inputs_);
}

file_set with_small_data(const file_set& more) {
  static const std::string data = read_file(
      fs::path(KORVEX_SOURCE_DIR) / "examples" / "small.data.json");
  file_set files = more;
  // emplace does not overwrite, so a "small.data.json" given in `more` wins over the shipped one.
  files.emplace("small.data.json", data);
  return files;
}

std::vector<std::string> with_data(std::vector<std::string> args,
                                   const std::vector<std::string>& more) {
  args.insert(args.end(), {"data", "file=small.data.json"});
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> file_names(const file_set& files) {
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.first);
  return names;
}

const std::string parameter_names
    = "beta_mu.1,phi_mu.1,beta_sd.1,phi_sd.1,beta.1.1,beta.1.2,beta.1.3,"
      "beta.1.4,phi.1.1,phi.1.2,phi.1.3,phi.1.4";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line end adds no empty line: "a\nb\n" and "a\nb" both give two lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> csv_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : lines_of(text))
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) fields.push_back(field);
  // getline reports no field after a trailing comma, so "a,b," would give two fields; the empty
  // third is added here. An empty line has no fields.
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

std::vector<double> column(const std::string& csv, const std::string& name) {
  const std::vector<std::string> lines = csv_lines(csv);
  // A missing header or column fails the test but returns an empty vector, so the caller continues
  // and must not index the result unchecked.
  if (lines.empty()) {
    ADD_FAILURE() << "no header for column " << name;
    return {};
  }
  const std::vector<std::string> header = fields_of(lines[0]);
  std::size_t j = 0;
  while (j < header.size() && header[j] != name) ++j;
  if (j == header.size()) {
    ADD_FAILURE() << "no column " << name;
    return {};
  }
  std::vector<double> values;
  for (std::size_t i = 1; i < lines.size(); ++i)
    values.push_back(std::stod(fields_of(lines[i]).at(j)));
  return values;
}

std::string mask_run_details(const std::string& text) {
  static const char* const varying[]
      = {"start_datetime = ", " seconds (", "Gradient evaluation took",
         "transitions using"};
  std::string masked;
  masked.reserve(text.size());
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    for (const char* marker : varying)
      if (line.find(marker) != std::string::npos) {
        line = "<masked>";
        break;
      }
    masked += line;
    // getline reaches the end of the text only on a last line without a line end, so the masked
    // text ends in a newline exactly when the original does.
    if (!in.eof()) masked += '\n';
  }
  return masked;
}

void expect_golden(const std::string& name, const std::string& text) {
  const fs::path path
      = fs::path(KORVEX_SOURCE_DIR) / "tests" / "program" / "golden" / name;
  // Any value counts, even an empty one. Nothing is compared in this mode, so the test passes
  // whatever the text is.
  if (std::getenv("VELK_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  // A failed ASSERT returns from this function only; the calling test goes on.
  ASSERT_TRUE(fs::exists(path)) << "missing golden file " << path;
  EXPECT_EQ(read_file(path), text) << "differs from " << path;
}

}  // namespace korvex_test
