// The multi-path Pathfinder service: resampled draws of a Gaussian target
// against its known moments, the pooled output against the paths' own
// files, the timing lines, and failed paths.

#include <services/pathfinder/pathfinder_run.hpp>
#include <services/sample/service_outputs.hpp>
#include <services/util/scripted_model.hpp>
#include <support/gaussian_model.hpp>
#include <velk/io/array_var_context.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/services/pathfinder/path_runner.hpp>

#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <rapidjson/document.h>

#include <Eigen/Core>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using velk_test::csv_output;
using velk_test::multi_run;
using velk_test::parse_json;
using velk_test::pathfinder_settings;
using velk_test::timeless;

// Initial values that the model cannot read: x has the wrong length.
std::shared_ptr<velk::io::var_context> unreadable_init() {
  return std::make_shared<velk::io::array_var_context>(
      std::vector<std::string>{"x"}, std::vector<double>{0.5, 0.5},
      std::vector<std::vector<std::size_t>>{{2}});
}

velk::services::pathfinder::init_contexts_t inits_failing(
    int num_paths, const std::set<int>& failing) {
  velk::services::pathfinder::init_contexts_t inits;
  for (int i = 0; i < num_paths; ++i)
    inits.push_back(failing.count(i) > 0
                        ? unreadable_init()
                        : std::make_shared<velk::io::empty_var_context>());
  return inits;
}

// Four paths of 1000 draws, 1000 resampled with Pareto-smoothed weights:
// the resampled draws' moments match the target's. Resampling with
// replacement from S = 4000 pooled draws of near-uniform weight adds a
// variance of about sigma^2 / S to that of the mean of N = 1000 draws, so
// the standard error of a mean is sqrt(sigma_ii (1/N + 1/S)) and that of a
// covariance entry sqrt((sigma_ii sigma_jj + sigma_ij^2)(1/N + 1/S)); the
// test allows 4.5 of them over the 5 means and 15 covariance entries. The
// approximations are good, so no Pareto-k warning appears, and the count
// of evaluations is each path's start point, 25 per iteration and its 975
// added draws.
TEST(PathfinderMulti, ResampledGaussianDrawsMatchTheTarget) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  s.seed = 2;
  s.num_draws = 1000;
  s.num_psis_draws = 1000;
  s.refresh = 1;
  multi_run run(target, s);
  ASSERT_EQ(run.code, 0);
  EXPECT_TRUE(run.log.at("warn").empty()) << run.log.at("warn").front();
  EXPECT_TRUE(run.log.at("error").empty());

  const csv_output out(run.csv);
  ASSERT_EQ(out.values.size(), 1000u);
  Eigen::MatrixXd x(5, 1000);
  for (int j = 0; j < 1000; ++j)
    for (int i = 0; i < 5; ++i) x(i, j) = out.values[j][2 + i];
  const Eigen::VectorXd mean = x.rowwise().mean();
  const Eigen::MatrixXd centred = x.colwise() - mean;
  const Eigen::MatrixXd cov = centred * centred.transpose() / 999.0;
  const Eigen::MatrixXd& sigma = target.covariance;
  const double factor = 1.0 / 1000 + 1.0 / 4000;
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(mean[i], target.mean[i], 4.5 * std::sqrt(sigma(i, i) * factor))
        << "mean " << i;
    for (int j = 0; j <= i; ++j)
      EXPECT_NEAR(cov(i, j), sigma(i, j),
                  4.5
                      * std::sqrt((sigma(i, i) * sigma(j, j)
                                   + sigma(i, j) * sigma(i, j))
                                  * factor))
          << "covariance " << i << ", " << j;
  }

  std::size_t evaluations = 0;
  for (const std::string& json : run.path_json) {
    rapidjson::Document doc;
    ASSERT_TRUE(parse_json(json, doc));
    evaluations += 1 + 25 * (doc.MemberCount() - 1) + 975;
  }
  const std::vector<std::string> info = run.log.at("info");
  EXPECT_EQ(std::count(info.begin(), info.end(),
                       "Total log probability function evaluations:"
                           + std::to_string(evaluations)),
            1);
}

// The pooled file with resampling: 1000 rows, each a row of some path's
// own file; then the three timing lines, the last two indented by the
// 14 characters of "Elapsed Time: ".
TEST(PathfinderMulti, ResampledRowsComeFromThePathsAndTimingLinesAlign) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  s.num_draws = 250;
  s.num_psis_draws = 1000;
  multi_run run(target, s);
  ASSERT_EQ(run.code, 0);
  const csv_output out(run.csv);
  EXPECT_EQ(out.header, "lp_approx__,lp__,x.1,x.2,x.3,x.4,x.5");
  std::set<std::string> pooled;
  for (const std::string& text : run.path_csv) {
    const csv_output path(text);
    EXPECT_EQ(path.rows.size(), 250u);
    pooled.insert(path.rows.begin(), path.rows.end());
  }
  ASSERT_EQ(out.rows.size(), 1000u);
  for (const std::string& row : out.rows)
    EXPECT_EQ(pooled.count(row), 1u) << row;
  // With replacement: 1000 draws from 1000 pool entries repeat some.
  EXPECT_LT(std::set<std::string>(out.rows.begin(), out.rows.end()).size(),
            1000u);
  ASSERT_EQ(out.comments.size(), 5u);
  EXPECT_EQ(out.comments[0], "# ");
  const std::string number = R"(\d+\.\d{6})";
  EXPECT_TRUE(std::regex_match(
      out.comments[1],
      std::regex("# Elapsed Time: " + number + R"( seconds \(Pathfinders\))")))
      << out.comments[1];
  EXPECT_TRUE(std::regex_match(
      out.comments[2], std::regex("# {15}" + number + R"( seconds \(PSIS\))")))
      << out.comments[2];
  EXPECT_TRUE(std::regex_match(
      out.comments[3], std::regex("# {15}" + number + R"( seconds \(Total\))")))
      << out.comments[3];
  EXPECT_EQ(out.comments[4], "# ");
}

// Without resampling, for either reason, the pooled file holds every
// path's rows in path order and one timing line.
TEST(PathfinderMulti, WithoutResamplingEveryDrawInPathOrder) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  struct flags {
    bool psis_resample;
    bool calculate_lp;
  };
  for (const flags& f :
       std::vector<flags>{{false, true}, {true, false}, {false, false}}) {
    SCOPED_TRACE(std::string("psis_resample ") + (f.psis_resample ? "1" : "0")
                 + ", calculate_lp " + (f.calculate_lp ? "1" : "0"));
    pathfinder_settings s;
    s.num_draws = 40;
    s.psis_resample = f.psis_resample;
    s.calculate_lp = f.calculate_lp;
    multi_run run(target, s);
    ASSERT_EQ(run.code, 0);
    std::vector<std::string> expected;
    for (const std::string& text : run.path_csv) {
      const csv_output path(text);
      expected.insert(expected.end(), path.rows.begin(), path.rows.end());
    }
    const csv_output out(run.csv);
    EXPECT_EQ(out.rows.size(), 160u);
    EXPECT_EQ(out.rows, expected);
    ASSERT_EQ(out.comments.size(), 3u);
    EXPECT_EQ(out.comments[0], "# ");
    EXPECT_TRUE(std::regex_match(
        out.comments[1],
        std::regex(R"(# Elapsed Time: \d+\.\d{6} seconds \(Total\))")))
        << out.comments[1];
    EXPECT_EQ(out.comments[2], "# ");
  }
}

// A failed path is logged with its index and left out, and every other
// path runs, also those after it in the same task's range: with paths 1
// and 2 failing, paths 0 and 3 still write their draws.
TEST(PathfinderMulti, FailedPathsAreLeftOutAndTheOthersRun) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  struct failing_case {
    std::set<int> failing;
    std::vector<std::string> errors;
  };
  const std::vector<failing_case> cases = {
      {{1}, {"Pathfinder iteration: 1 failed."}},
      {{1, 2},
       {"Pathfinder iteration: 1 failed.", "Pathfinder iteration: 2 failed."}},
      {{0}, {"Pathfinder iteration: 0 failed."}},
  };
  for (const failing_case& c : cases) {
    SCOPED_TRACE(c.errors.back());
    pathfinder_settings s;
    s.num_draws = 30;
    s.psis_resample = false;
    multi_run run(target, s, inits_failing(4, c.failing));
    ASSERT_EQ(run.code, 0);
    std::vector<std::string> errors;
    for (const std::string& e : run.log.at("error"))
      if (e.rfind("Pathfinder iteration:", 0) == 0) errors.push_back(e);
    EXPECT_EQ(errors, c.errors);
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i) {
      const csv_output path(run.path_csv[i]);
      EXPECT_EQ(path.rows.size(), c.failing.count(i) > 0 ? 0u : 30u) << i;
      expected.insert(expected.end(), path.rows.begin(), path.rows.end());
    }
    EXPECT_EQ(csv_output(run.csv).rows, expected);
    EXPECT_EQ(expected.size(), 30 * (4 - c.failing.size()));
  }
}

// The task of each of four indices, run one after another: the failed
// path at index 1 is logged once and leaves its slots empty, and the
// tasks after it still run, fill their own slots with what the path alone
// returns and add their evaluations.
TEST(PathfinderMulti, FailedPathTaskLeavesTheOtherSlotsToTheirPaths) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  velk::model::model_base& model = target;
  const velk::services::pathfinder::init_contexts_t inits
      = inits_failing(4, {1});
  std::vector<velk::callbacks::writer> init_writers(4);
  std::vector<velk_test::csv_writer> csv;
  std::vector<velk_test::json_writer> json;
  for (int i = 0; i < 4; ++i) {
    csv.emplace_back(nullptr);
    json.emplace_back(nullptr);
  }
  std::vector<Eigen::ArrayXd> ratios(4);
  std::vector<Eigen::MatrixXd> draws(4);
  std::atomic<std::uint64_t> lp_calls{0};
  const velk::services::pathfinder::internal::shared_path_settings settings{
      2, 5, 0.001, 1e-12, 1e4, 1e-8, 1e7, 1e-8, 1000, 25, 30, false, 0, true};
  velk::callbacks::interrupt interrupt;
  velk_test::level_logger log;
  const velk::services::pathfinder::internal::path_runner<
      velk::model::model_base, velk::services::pathfinder::init_contexts_t,
      std::vector<velk::callbacks::writer>, velk_test::csv_writer,
      velk_test::json_writer>
      run_path(model, inits, 1234, 1, settings, interrupt, log, init_writers,
               csv, json, ratios, draws, lp_calls);
  for (std::size_t i = 0; i < 4; ++i) run_path(i);

  EXPECT_EQ(log.at("error").back(), "Pathfinder iteration: 1 failed.");
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(),
                       "error: Pathfinder iteration: 1 failed."),
            1);
  std::uint64_t expected_calls = 0;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("path " + std::to_string(i));
    EXPECT_EQ(draws[i].cols(), i == 1 ? 0 : 30);
    EXPECT_EQ(ratios[i].size(), i == 1 ? 0 : 30);
    if (i == 1) continue;
    // The path alone, with the same engine stream, returns the same.
    velk_test::pathfinder_settings s;
    s.path = 1 + i;
    s.num_draws = 30;
    s.save_iterations = false;
    velk_test::single_run alone(target, s, true);
    EXPECT_EQ(std::get<2>(alone.result), draws[i]);
    expected_calls += std::get<3>(alone.result);
  }
  EXPECT_EQ(lp_calls.load(), expected_calls);
}

// No path succeeds, or an exception leaves one: 70 and a file holding the
// header alone. The exception's message is logged instead of the
// no-success line, and the JSON file of that path still parses.
TEST(PathfinderMulti, NoSuccessfulPathGives70AndTheHeaderOnly) {
  {
    velk_test::gaussian_model target = velk_test::correlated_gaussian();
    pathfinder_settings s;
    multi_run run(target, s, inits_failing(4, {0, 1, 2, 3}));
    EXPECT_EQ(run.code, 70);
    EXPECT_EQ(run.csv, "lp_approx__,lp__,x.1,x.2,x.3,x.4,x.5\n");
    const std::vector<std::string> info = run.log.at("info");
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back(), "No pathfinders ran successfully");
  }
  {
    velk_test::scripted_model model;
    model.lp = [](const std::vector<double>& x, bool propto, bool jacobian) {
      if (!propto && jacobian) throw std::runtime_error("density broke");
      return -0.5 * (x[0] * x[0] + 4 * x[1] * x[1] + 0.25 * x[2] * x[2]);
    };
    model.grad = [](const std::vector<double>& x) {
      return std::vector<double>{-x[0], -4 * x[1], -0.25 * x[2]};
    };
    pathfinder_settings s;
    multi_run run(model, s);
    EXPECT_EQ(run.code, 70);
    EXPECT_EQ(run.csv, "lp_approx__,lp__,a,b.1,b.2\n");
    EXPECT_EQ(run.log.at("error"), std::vector<std::string>{"density broke"});
    for (const std::string& m : run.log.lines)
      EXPECT_EQ(m.find("No pathfinders"), std::string::npos);
    rapidjson::Document doc;
    EXPECT_TRUE(parse_json(run.path_json[0], doc)) << run.path_json[0];
  }
}

// refresh = 0 silences the progress of the service and its paths; a path
// number is first_path_number plus the index, in every message of the
// path.
TEST(PathfinderMulti, RefreshAndPathNumbersInMessages) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  s.num_draws = 30;
  s.num_psis_draws = 30;
  s.refresh = 0;
  // Importance-sampling warnings are not progress; they stay.
  EXPECT_TRUE(multi_run(target, s).log.at("info").empty());

  s.refresh = 1000;
  s.path = 5;
  multi_run run(target, s);
  ASSERT_EQ(run.code, 0);
  for (int p = 5; p <= 8; ++p) {
    const std::string start = "info: Path [" + std::to_string(p) + "] :Initial";
    EXPECT_EQ(std::count_if(
                  run.log.lines.begin(), run.log.lines.end(),
                  [&](const std::string& m) { return m.rfind(start, 0) == 0; }),
              1)
        << p;
  }
  EXPECT_EQ(run.log.lines.back().rfind(
                "info: Total log probability function evaluations:", 0),
            0u);
}

// Same seed, same rows, in the pooled file and in every path's file, also
// through the driver's form without the combined diagnostic writer; the
// resampled rows for this seed are fixed, so a change in the order of
// random draws fails here.
TEST(PathfinderMulti, SameSeedSameRowsAndGoldenResample) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  s.num_paths = 3;
  s.num_draws = 50;
  s.num_psis_draws = 3;
  const multi_run first(target, s);
  const multi_run second(target, s, {}, true);
  ASSERT_EQ(first.code, 0);
  ASSERT_EQ(second.code, 0);
  EXPECT_EQ(csv_output(second.csv).rows, csv_output(first.csv).rows);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(csv_output(second.path_csv[i]).rows,
              csv_output(first.path_csv[i]).rows)
        << i;
  const std::vector<std::string> golden
      = {"-9.97361, 29.5657, -2.06017, -3.08818, -1.4544, 3.45985, 3.67754",
         "-11.1011, 29.0074, -3.29773, -0.92948, -2.35786, -3.02774, 0.348351",
         "-9.36138, 30.8684, -0.844127, 0.662032, -0.801786, 1.79811, 4.95317"};
  EXPECT_EQ(csv_output(first.csv).rows, golden);

  pathfinder_settings other = s;
  other.seed = s.seed + 1;
  EXPECT_NE(csv_output(multi_run(target, other).csv).rows,
            csv_output(first.csv).rows);
}

// An interrupt that notes the thread of every call; each path calls it
// once per iteration.
class thread_recorder : public velk::callbacks::interrupt {
 public:
  void operator()() override {
    std::lock_guard<std::mutex> lock(mutex_);
    threads.insert(std::this_thread::get_id());
  }
  std::set<std::thread::id> threads;

 private:
  std::mutex mutex_;
};

// A caller that sets no scheduler limit and makes no arena, where the
// scheduler may use every core, or that calls from an arena of eight
// threads: the paths still run one at a time on the calling thread, and
// every file and message is that of the run on one thread.
TEST(PathfinderMulti, CallerWithoutLimitOrArenaGetsTheOneThreadRun) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  s.num_paths = 6;
  s.num_draws = 50;
  s.num_psis_draws = 50;
  s.refresh = 1;
  std::unique_ptr<multi_run> one;
  tbb::task_arena one_thread(1);
  one_thread.execute([&] { one = std::make_unique<multi_run>(target, s); });
  ASSERT_EQ(one->code, 0);

  struct caller {
    const char* name;
    std::function<void(const std::function<void()>&)> call;
  };
  tbb::task_arena eight(8);
  const caller callers[] = {
      {"no arena", [](const std::function<void()>& f) { f(); }},
      {"an arena of eight threads",
       [&](const std::function<void()>& f) { eight.execute(f); }},
  };
  for (const caller& c : callers) {
    SCOPED_TRACE(c.name);
    thread_recorder recorder;
    std::thread::id caller_thread;
    std::unique_ptr<multi_run> run;
    c.call([&] {
      caller_thread = std::this_thread::get_id();
      run = std::make_unique<multi_run>(
          target, s, velk::services::pathfinder::init_contexts_t(), false,
          &recorder);
    });
    EXPECT_EQ(recorder.threads, std::set<std::thread::id>{caller_thread});
    ASSERT_EQ(run->code, 0);
    EXPECT_EQ(timeless(run->csv), timeless(one->csv));
    for (int i = 0; i < s.num_paths; ++i) {
      EXPECT_EQ(timeless(run->path_csv[i]),
                timeless(one->path_csv[i]))
          << "path " << i;
      EXPECT_EQ(run->path_json[i], one->path_json[i]) << "path " << i;
    }
    EXPECT_EQ(run->log.lines, one->log.lines);
  }
}

// Per-path containers shorter than num_paths are refused before anything
// is written.
TEST(PathfinderMulti, ShortContainersAreRefused) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  velk::services::pathfinder::init_contexts_t inits(
      3, std::make_shared<velk::io::empty_var_context>());
  multi_run run(target, s, inits);
  EXPECT_EQ(run.code, 70);
  EXPECT_EQ(run.csv, "");
  EXPECT_EQ(run.log.at("error"),
            std::vector<std::string>{
                "pathfinder_lbfgs_multi: inits has 3 entries, but num_paths "
                "is 4"});
}

}  // namespace
