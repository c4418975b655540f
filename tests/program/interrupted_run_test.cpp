// What a run leaves when it is interrupted or killed.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using korvex_test::csv_lines;
using korvex_test::fields_of;

// log_prob writes its table without a flush per row; a run killed or
// interrupted midway must still leave whole rows only.
TEST(program_interrupted_run, leaves_whole_rows_only) {
  std::ifstream example(std::filesystem::path(KORVEX_SOURCE_DIR) / "examples"
                        / "realistic.data.json");
  std::stringstream data;
  data << example.rdbuf();
  // 88 unconstrained parameters on this data set; enough rows for seconds.
  std::string params = "{\"params_r\": [";
  for (int i = 0; i < 10000; ++i) {
    params += i == 0 ? "[" : ", [";
    for (int j = 0; j < 88; ++j)
      params += (j == 0 ? "" : ", ") + std::to_string((i + j) % 7 * 0.1);
    params += "]";
  }
  params += "]}";

  for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
    korvex_test::background_run run(
        {"log_prob", "unconstrained_params=u.json", "data",
         "file=realistic.data.json", "output", "file=lp.csv"},
        {{"realistic.data.json", data.str()}, {"u.json", params}});
    // Until the file has its header and a row.
    const auto give_up
        = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (csv_lines(run.read("lp.csv")).size() < 2
           && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // SIGKILL cannot be held back: landing inside a write it would cut the
    // write at a page boundary, so the run is stopped outside one first.
    if (signal == SIGKILL) run.suspend();
    const auto stopped = run.stop(signal);
    EXPECT_EQ(128 + signal, stopped.status) << "ended before the signal";
    ASSERT_EQ(1u, stopped.files.count("lp.csv")) << signal;
    const std::string& csv = stopped.files.at("lp.csv");
    EXPECT_EQ('\n', csv.back()) << signal;
    const std::vector<std::string> rows = csv_lines(csv);
    ASSERT_GE(rows.size(), 2u) << signal;
    EXPECT_LT(rows.size(), 10001u) << signal;
    for (const std::string& row : rows)
      ASSERT_EQ(89u, fields_of(row).size()) << signal << ": " << row;
  }
}

// A FIFO in a directory of its own, open for reading but never read; both
// go when the test ends, however it ends.
class unread_fifo {
 public:
  unread_fifo() {
    std::string pattern = (std::filesystem::path(::testing::TempDir())
                           / "korvex_fifo_XXXXXX")
                              .string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    path_ = (dir_ / "draws.fifo").string();
    // Opened before the run, so that the run's open for writing does not
    // wait for a reader, and closed on exec, so that closing it here leaves
    // the pipe without a reader.
    if (::mkfifo(path_.c_str(), 0600) == 0)
      reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~unread_fifo() {
    close_reader();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  unread_fifo(const unread_fifo&) = delete;
  unread_fifo& operator=(const unread_fifo&) = delete;

  const std::string& path() const { return path_; }
  bool open() const { return reader_ >= 0; }

  // The bytes the pipe holds; -1 once closed.
  int buffered() const {
    int n = 0;
    return reader_ >= 0 && ::ioctl(reader_, FIONREAD, &n) == 0 ? n : -1;
  }

  // Up to `size` bytes of what the pipe holds.
  std::string take(std::size_t size) {
    std::string text(size, '\0');
    const ssize_t got = reader_ < 0 ? -1 : ::read(reader_, text.data(), size);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
  }

  void close_reader() {
    if (reader_ >= 0) ::close(reader_);
    reader_ = -1;
  }

 private:
  std::filesystem::path dir_;
  std::string path_;
  int reader_ = -1;
};

// Output to a FIFO is not written with signals held: a run blocked on a
// full pipe whose reader never reads still ends at once on Ctrl-C.
TEST(program_interrupted_run, ends_on_sigint_while_blocked_on_a_full_fifo) {
  unread_fifo fifo;
  ASSERT_TRUE(fifo.open());
  // Far more draws than a pipe holds.
  korvex_test::background_run run(
      korvex_test::with_data(
          {"sample", "algorithm=fixed_param", "num_samples=100000"},
          {"random", "seed=1", "output", "file=" + fifo.path()}),
      korvex_test::with_small_data());

  // Until the run has written and the pipe has stopped filling: the run
  // writes nothing else, so it now waits in its write. Writes rarely end
  // on a pipe page's end, so a full pipe holds less than its capacity.
  const auto give_up
      = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int level = fifo.buffered();
  auto since = std::chrono::steady_clock::now();
  bool full = false;
  while (!full && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int now = fifo.buffered();
    if (now != level) {
      level = now;
      since = std::chrono::steady_clock::now();
    } else {
      full = level > 0
             && std::chrono::steady_clock::now() - since
                    > std::chrono::milliseconds(500);
    }
  }
  ASSERT_TRUE(full) << "the run did not fill the pipe: " << level
                    << " bytes";

  // Should the signal not end the write, closing the reader ends it (by
  // SIGPIPE) long before the run's two-minute alarm; the time tells.
  std::promise<void> ended;
  std::future<void> ended_yet = ended.get_future();
  std::thread watchdog([&] {
    if (ended_yet.wait_for(std::chrono::seconds(10))
        == std::future_status::timeout)
      fifo.close_reader();
  });
  const auto sent = std::chrono::steady_clock::now();
  const auto stopped = run.stop(SIGINT);
  const double took = std::chrono::duration<double>(
                          std::chrono::steady_clock::now() - sent)
                          .count();
  ended.set_value();
  watchdog.join();

  EXPECT_EQ(128 + SIGINT, stopped.status) << stopped.err;
  EXPECT_LT(took, 1.0) << "seconds from SIGINT to the end";
  // The output went to the FIFO only: no file in the run's directory.
  EXPECT_EQ(std::vector<std::string>{},
            korvex_test::file_names(stopped.files));
  // What the pipe holds is the run's output: comments, header and draws.
  if (fifo.open()) {
    const std::string text = fifo.take(static_cast<std::size_t>(level));
    EXPECT_EQ(0u, text.find("# velk_version_major = 1\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\nlp__,accept_stat__,"));
  }
}

}  // namespace
