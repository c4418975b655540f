// The warm-up window schedule: where windows close for a table of
// settings, which draws each window's estimate holds, the short-warm-up
// warnings, the re-split and the settings it refuses.

#include <velk/mcmc/covar_adaptation.hpp>
#include <velk/mcmc/var_adaptation.hpp>

#include <support/level_logger.hpp>

#include <Eigen/Core>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::mcmc::covar_adaptation;
using velk::mcmc::var_adaptation;
using velk_test::level_logger;

// A distinct value for the draw of each call, so that an estimate over the
// wrong draws cannot pass by accident.
double draw_at(std::uint32_t k) { return std::sqrt(k + 1.0) * std::cos(k); }

// The regularised inverse metric from n draws with sample variance v.
double shrunk(double v, double n) {
  return n / (n + 5) * v + 1e-3 * (5 / (n + 5));
}

double sample_variance(const std::vector<double>& xs) {
  double mean = 0;
  for (double x : xs) mean += x;
  mean /= xs.size();
  double ss = 0;
  for (double x : xs) ss += (x - mean) * (x - mean);
  return ss / (xs.size() - 1);
}

struct schedule_case {
  long long num_warmup, init_buffer, term_buffer, window;
  std::uint32_t first_draw;  // the first call that feeds an estimate
  std::vector<std::uint32_t> window_ends;
};

// Drives one learning call per warm-up iteration and checks every closed
// window: its position, and that the metric it leaves is the regularised
// variance of exactly the draws since the previous window closed.
void check_schedule(const schedule_case& c) {
  std::stringstream label;
  label << "(num_warmup " << c.num_warmup << ", init_buffer " << c.init_buffer
        << ", term_buffer " << c.term_buffer << ", window " << c.window << ")";
  SCOPED_TRACE(label.str());
  level_logger logger;
  var_adaptation adaptation(1);
  adaptation.set_window_params(c.num_warmup, c.init_buffer, c.term_buffer,
                               c.window, logger);
  Eigen::VectorXd metric = Eigen::VectorXd::Ones(1);
  Eigen::VectorXd q(1);
  std::vector<std::uint32_t> ends;
  std::vector<double> members;
  std::uint32_t next_member = c.first_draw;
  for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(c.num_warmup); ++k) {
    q[0] = draw_at(k);
    const double before = metric[0];
    if (!adaptation.learn_variance(metric, q)) continue;
    ends.push_back(k);
    members.clear();
    for (std::uint32_t j = next_member; j <= k; ++j)
      members.push_back(draw_at(j));
    next_member = k + 1;
    const double n = members.size();
    const double expected =
        n > 1 ? shrunk(sample_variance(members), n) : shrunk(before, n);
    EXPECT_NEAR(metric[0], expected, 1e-12 * std::fabs(expected))
        << "window closing at " << k;
  }
  EXPECT_EQ(ends, c.window_ends);
}

TEST(WindowedAdaptation, WindowEndsForATableOfSettings) {
  const std::uint32_t top = 4294967295u;
  const std::vector<schedule_case> cases = {
      // The argument tree's defaults: windows of 25, 50, 100, 200 and 500,
      // the last stretched from 400 because 800 would not fit.
      {1000, 75, 50, 25, 75, {99, 149, 249, 449, 949}},
      {2000, 75, 50, 25, 75, {99, 149, 249, 449, 849, 1949}},
      // The sum is exactly num_warmup: one window, then the terminal buffer.
      {150, 75, 50, 25, 75, {99}},
      // The second window is stretched from 149 to 199.
      {250, 75, 50, 25, 75, {99, 199}},
      // Too short for the buffers: re-split 15%/75%/10%.
      {20, 75, 50, 25, 3, {17}},
      {100, 75, 50, 25, 15, {89}},
      // No estimation below 20 iterations: no window ever closes, and the
      // window, stored nowhere, may be 0.
      {19, 75, 50, 25, 0, {}},
      {0, 75, 50, 25, 0, {}},
      {10, 75, 50, 0, 0, {}},
      // A re-split replaces a zero window.
      {20, 75, 50, 0, 3, {17}},
      // Empty buffers are sound: estimation starts at the first call, or
      // runs to the last one.
      {200, 0, 50, 25, 0, {24, 149}},
      {200, 75, 0, 25, 75, {99, 199}},
      {100, 0, 0, 100, 0, {99}},
      {100, 0, 0, 10, 0, {9, 29, 99}},
      // The window after the next one would end exactly at the terminal
      // buffer: that does not fit, so the next one is stretched.
      {69, 0, 0, 10, 0, {9, 68}},
      // Windows of one draw keep the previous metric and only shrink it.
      {1000, 0, 0, 1, 0, {0, 2, 6, 14, 30, 62, 126, 254, 999}},
      // The largest settings take the re-split instead of wrapping around.
      {1000, top, 50, 25, 150, {899}},
      {1000, 75, top, 25, 150, {899}},
      {1000, 75, 50, top, 150, {899}},
  };
  for (const schedule_case& c : cases) check_schedule(c);
}

// Over a grid of accepted settings, zero buffers included: without
// estimation below 20 iterations no window closes; otherwise windows close
// in increasing order, the first not before the initial buffer (so every
// window holds a draw) and the last just before the terminal buffer, taking
// the re-split stages when the given ones do not fit.
TEST(WindowedAdaptation, EveryAcceptedScheduleIsSound) {
  level_logger logger;
  Eigen::VectorXd metric = Eigen::VectorXd::Ones(1);
  Eigen::VectorXd q = Eigen::VectorXd::Zero(1);
  for (int n = 0; n <= 60; ++n)
    for (int init = 0; init <= n + 2; init += 4)
      for (int term = 0; term <= n + 2; term += 4)
        for (int window = 1; window <= n + 2; window += 3) {
          var_adaptation adaptation(1);
          adaptation.set_window_params(n, init, term, window, logger);
          std::vector<int> ends;
          for (int k = 0; k < n; ++k)
            if (adaptation.learn_variance(metric, q)) ends.push_back(k);
          const bool fits = init + term + window <= n;
          const int first = fits ? init : static_cast<int>(0.15 * n);
          const int last = n - (fits ? term : static_cast<int>(0.1 * n)) - 1;
          bool sound = n < 20 ? ends.empty()
                              : !ends.empty() && ends.front() >= first &&
                                    ends.back() == last;
          for (std::size_t j = 1; j < ends.size(); ++j)
            sound = sound && ends[j] > ends[j - 1];
          ASSERT_TRUE(sound)
              << "num_warmup " << n << ", init_buffer " << init
              << ", term_buffer " << term << ", window " << window;
        }
}

TEST(WindowedAdaptation, UnsetScheduleNeverClosesAWindow) {
  var_adaptation adaptation(2);
  Eigen::VectorXd metric = Eigen::VectorXd::Constant(2, 3.0);
  const Eigen::VectorXd q = Eigen::VectorXd::Constant(2, 1.5);
  for (int k = 0; k < 1000; ++k)
    ASSERT_FALSE(adaptation.learn_variance(metric, q)) << "call " << k;
  EXPECT_EQ(metric, Eigen::VectorXd::Constant(2, 3.0));
}

TEST(WindowedAdaptation, ShortWarmupWarnsOnceWithTheEstimatorName) {
  level_logger logger;
  var_adaptation diag(1);
  diag.set_window_params(19, 75, 50, 25, logger);
  covar_adaptation dense(1);
  dense.set_window_params(5, 75, 50, 25, logger);
  const std::vector<std::string> expected = {
      "info: WARNING: No variance estimation is",
      "info:          performed for num_warmup < 20",
      "info: ",
      "info: WARNING: No covariance estimation is",
      "info:          performed for num_warmup < 20",
      "info: ",
  };
  EXPECT_EQ(logger.lines, expected);
}

TEST(WindowedAdaptation, ResplitIsAnnouncedWithTheNewStages) {
  level_logger logger;
  var_adaptation adaptation(1);
  adaptation.set_window_params(20, 75, 50, 25, logger);
  const std::vector<std::string> expected = {
      "info: WARNING: There aren't enough warmup iterations to fit the",
      "info:          three stages of adaptation as currently configured.",
      "info:          Reducing each adaptation stage to 15%/75%/10% of",
      "info:          the given number of warmup iterations:",
      "info:            init_buffer = 3",
      "info:            adapt_window = 15",
      "info:            term_buffer = 2",
      "info: ",
  };
  EXPECT_EQ(logger.lines, expected);
  // The three stage lines are composed as streams.
  const std::vector<bool> streams = {false, false, false, false,
                                     true,  true,  true,  false};
  EXPECT_EQ(logger.from_stream, streams);
}

TEST(WindowedAdaptation, FittingScheduleLogsNothing) {
  level_logger logger;
  var_adaptation adaptation(1);
  adaptation.set_window_params(150, 75, 50, 25, logger);
  adaptation.set_window_params(1000, 0, 0, 1000, logger);
  EXPECT_TRUE(logger.lines.empty());
}

struct refusal_case {
  long long num_warmup, init_buffer, term_buffer, window;
  std::string message;
};

// A stored zero window would close before its first draw and never
// advance, leaving a metric of 0.001 (it is stored when the given stages
// fit, exactly at 125); negative settings and those of 2^32 or more would
// wrap around in the schedule's 32-bit arithmetic, and are refused however
// short the warm-up.
TEST(WindowedAdaptation, RefusesSettingsThatBreakTheSchedule) {
  const long long two32 = 4294967296LL;
  const std::string range = ", but must be in the interval [0, 4294967295]";
  const std::vector<refusal_case> cases = {
      {1000, 75, 50, 0,
       "set_window_params: window is 0, but must be in the interval "
       "[1, 4294967295]"},
      {125, 75, 50, 0,
       "set_window_params: window is 0, but must be in the interval "
       "[1, 4294967295]"},
      {10, 75, 50, -1,
       "set_window_params: window is -1, but must be in the interval "
       "[1, 4294967295]"},
      {10, -1, 50, 25, "set_window_params: init_buffer is -1" + range},
      {1000, 75, 50, -25,
       "set_window_params: window is -25, but must be in the interval "
       "[1, 4294967295]"},
      {1000, 75, 50, two32,
       "set_window_params: window is 4294967296, but must be in the "
       "interval [1, 4294967295]"},
      {1000, -1, 50, 25, "set_window_params: init_buffer is -1" + range},
      {1000, two32, 50, 25,
       "set_window_params: init_buffer is 4294967296" + range},
      {1000, 75, -50, 25, "set_window_params: term_buffer is -50" + range},
      {1000, 75, two32 + 1, 25,
       "set_window_params: term_buffer is 4294967297" + range},
      {-1, 75, 50, 25, "set_window_params: num_warmup is -1" + range},
      {two32, 75, 50, 25,
       "set_window_params: num_warmup is 4294967296" + range},
  };
  for (const refusal_case& c : cases) {
    level_logger logger;
    var_adaptation adaptation(1);
    // A sound schedule first: a refusal must leave it in place.
    adaptation.set_window_params(150, 75, 50, 25, logger);
    try {
      adaptation.set_window_params(c.num_warmup, c.init_buffer, c.term_buffer,
                                   c.window, logger);
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_TRUE(logger.lines.empty()) << c.message;
    Eigen::VectorXd metric = Eigen::VectorXd::Ones(1);
    Eigen::VectorXd q(1);
    std::vector<int> ends;
    for (int k = 0; k < 150; ++k) {
      q[0] = draw_at(k);
      if (adaptation.learn_variance(metric, q)) ends.push_back(k);
    }
    EXPECT_EQ(ends, std::vector<int>{99}) << c.message;
  }
}

TEST(WindowedAdaptation, SetWindowParamsRestartsTheSchedule) {
  level_logger logger;
  var_adaptation adaptation(1);
  adaptation.set_window_params(150, 75, 50, 25, logger);
  Eigen::VectorXd metric = Eigen::VectorXd::Ones(1);
  Eigen::VectorXd q(1);
  for (int k = 0; k < 60; ++k) {
    q[0] = draw_at(k);
    ASSERT_FALSE(adaptation.learn_variance(metric, q));
  }
  adaptation.set_window_params(40, 10, 5, 25, logger);
  std::vector<int> ends;
  for (int k = 0; k < 40; ++k) {
    q[0] = draw_at(k);
    if (adaptation.learn_variance(metric, q)) ends.push_back(k);
  }
  EXPECT_EQ(ends, std::vector<int>{34});
}

}  // namespace
