// What a run leaves when it is interrupted or killed.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

}  // namespace
