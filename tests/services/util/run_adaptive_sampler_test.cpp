// The chain runner for adaptive samplers: a failed first step-size search
// ends the chain with nothing written and is reported to the caller; a
// failed window ends it inside the closing transition; the adapted step
// size and metric reach the output CSV and the metric writer before the
// first draw; a static chain samples with the step count of its last
// warm-up transition; a chain repeats draw for draw from its seed and id.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <services/message_log.hpp>
#include <services/util/chain_recorders.hpp>
#include <services/util/draw_model.hpp>
#include <services/util/scripted_model.hpp>
#include <services/util/string_writer.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <velk/io/velk_csv_reader.hpp>
#include <velk/mcmc/adapt_dense_e_nuts.hpp>
#include <velk/mcmc/adapt_dense_e_static_hmc.hpp>
#include <velk/mcmc/adapt_diag_e_nuts.hpp>
#include <velk/mcmc/adapt_diag_e_static_hmc.hpp>
#include <velk/mcmc/adapt_unit_e_nuts.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/services/util/run_adaptive_sampler.hpp>

namespace {

using rng_t = boost::random::mixmax;
using velk::model::model_base;
using velk::services::util::run_adaptive_sampler;
using velk_test::draw_model;
using velk_test::message_log;
using velk_test::metric_recorder;
using velk_test::row_recorder;
using velk_test::scripted_model;
using velk_test::stopping_interrupt;
using velk_test::string_writer;

template <template <class, class> class S>
using on = S<model_base, rng_t>;

// A constant log density keeps every step acceptable, so the search doubles
// past 1e7; a NaN gradient makes every step unacceptable, so it halves to
// 0.
TEST(run_adaptive_sampler, failed_first_step_size_search_writes_nothing) {
  struct search_case {
    const char* name;
    scripted_model::values gradient;
    const char* reason;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const search_case cases[] = {
      {"flat", {0, 0, 0}, "Posterior is improper. Please check your model."},
      {"nan gradient",
       {nan, nan, nan},
       "No acceptably small step size could be found. Perhaps the posterior "
       "is not continuous?"},
  };
  for (const search_case& c : cases) {
    scripted_model model;
    model.lp = [](const scripted_model::values&, bool, bool) { return 0.0; };
    model.grad = [&c](const scripted_model::values&) { return c.gradient; };
    rng_t rng = velk::services::util::make_chain_rng(3, 1);
    on<velk::mcmc::adapt_diag_e_nuts> sampler(model, rng);
    string_writer out, diagnostics;
    metric_recorder metric;
    message_log log;
    stopping_interrupt interrupt;
    const bool ran = run_adaptive_sampler(sampler, model, {0.5, -0.2, 1}, 100,
                                          100, 1, 10, true, rng, interrupt, log,
                                          out, diagnostics, metric, 1, 1);
    EXPECT_FALSE(ran) << c.name;
    ASSERT_GE(log.messages.size(), 2u) << c.name;
    EXPECT_EQ(log.messages[log.messages.size() - 2],
              "error: Exception initializing step size.")
        << c.name;
    EXPECT_EQ(log.messages.back(), std::string("error: ") + c.reason) << c.name;
    EXPECT_EQ(out.text(), "") << c.name;
    EXPECT_EQ(diagnostics.text(), "") << c.name;
    EXPECT_TRUE(metric.calls.empty()) << c.name;
    EXPECT_EQ(interrupt.calls, 0) << c.name;
  }
}

// The record is written once warm-up has ended and before the first draw,
// with what the output CSV's adaptation block shows.
TEST(run_adaptive_sampler, adapted_metric_reaches_both_outputs_first) {
  struct ordered_recorder : metric_recorder {
    const row_recorder* rows = nullptr;
    std::size_t rows_at_record = 0;
    void begin_record() override {
      metric_recorder::begin_record();
      rows_at_record = rows->rows.size();
    }
  };
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(8, 2);
  on<velk::mcmc::adapt_dense_e_nuts> sampler(model, rng);
  message_log log;
  sampler.set_window_params(150, 75, 50, 25, log);
  string_writer out(18);
  row_recorder diagnostics;
  ordered_recorder metric;
  metric.rows = &diagnostics;
  stopping_interrupt interrupt;
  ASSERT_TRUE(run_adaptive_sampler(sampler, model, {0.5, -0.2}, 150, 20, 1, 0,
                                   true, rng, interrupt, log, out, diagnostics,
                                   metric, 1, 1));

  EXPECT_EQ(metric.calls,
            (std::vector<std::string>{"begin", "stepsize", "metric_type",
                                      "inv_metric", "end"}));
  EXPECT_EQ(metric.metric_type, "dense_e");
  EXPECT_EQ(metric.stepsize, sampler.get_nominal_stepsize());
  EXPECT_EQ(metric.dense, sampler.z().inv_metric);
  EXPECT_NE(metric.dense, Eigen::MatrixXd::Identity(2, 2));
  EXPECT_EQ(metric.rows_at_record, 150u);
  EXPECT_EQ(diagnostics.rows.size(), 170u);

  // The block in the file, after the 150 warm-up rows.
  std::istringstream in(out.text());
  std::vector<std::string> header;
  ASSERT_TRUE(velk::io::velk_csv_reader::read_header(in, header));
  std::string line;
  for (int i = 0; i < 150; ++i) std::getline(in, line);
  velk::io::velk_csv adaptation;
  velk::io::velk_csv_reader::read_adaptation(in, adaptation.adaptation);
  // The block has six significant digits whatever the rows have.
  EXPECT_NEAR(adaptation.adaptation.step_size, metric.stepsize,
              5e-6 * metric.stepsize);
  ASSERT_EQ(adaptation.adaptation.metric.rows(), 2);
  ASSERT_EQ(adaptation.adaptation.metric.cols(), 2);
  for (Eigen::Index i = 0; i < 4; ++i)
    EXPECT_NEAR(adaptation.adaptation.metric(i), metric.dense(i),
                5e-6 * std::abs(metric.dense(i)));
}

// Without warm-up the dual averaging has no iterate to average: the step
// size found by the first search stands (not exp(0) = 1).
TEST(run_adaptive_sampler, zero_warmup_samples_with_the_searched_step_size) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(8, 2);
  on<velk::mcmc::adapt_unit_e_nuts> sampler(model, rng);
  // The same search from the same engine state, alone.
  rng_t probe_rng = rng;
  on<velk::mcmc::adapt_unit_e_nuts> probe(model, probe_rng);
  probe.z().q = Eigen::Vector2d(0.5, -0.2);
  message_log probe_log;
  probe.init_stepsize(probe_log);
  const double searched = probe.get_nominal_stepsize();
  ASSERT_NE(searched, 1);
  ASSERT_NE(searched, 0.1);

  row_recorder out;
  velk::callbacks::writer none;
  metric_recorder metric;
  message_log log;
  stopping_interrupt interrupt;
  ASSERT_TRUE(run_adaptive_sampler(sampler, model, {0.5, -0.2}, 0, 3, 1, 0,
                                   true, rng, interrupt, log, out, none, metric,
                                   1, 1));
  std::ostringstream step_line;
  step_line << "text: Step size = " << searched;
  EXPECT_EQ(
      std::vector<std::string>(out.events.begin(), out.events.begin() + 4),
      (std::vector<std::string>{"names", "text: Adaptation terminated",
                                step_line.str(),
                                "text: No free parameters for unit "
                                "metric"}));
  EXPECT_EQ(metric.stepsize, searched);
  EXPECT_EQ(metric.diag, Eigen::VectorXd::Ones(2));
  EXPECT_EQ(out.column("stepsize__"),
            (std::vector<double>{searched, searched, searched}));
}

// A model without parameters needs no search and runs its iterations.
TEST(run_adaptive_sampler, model_without_parameters_runs) {
  scripted_model model(false);
  rng_t rng = velk::services::util::make_chain_rng(8, 2);
  on<velk::mcmc::adapt_diag_e_nuts> sampler(model, rng);
  row_recorder out;
  velk::callbacks::writer none;
  metric_recorder metric;
  message_log log;
  stopping_interrupt interrupt;
  EXPECT_TRUE(run_adaptive_sampler(sampler, model, {}, 10, 5, 1, 0, true, rng,
                                   interrupt, log, out, none, metric, 1, 1));
  EXPECT_EQ(out.header,
            (std::vector<std::string>{"lp__", "accept_stat__", "stepsize__",
                                      "treedepth__", "n_leapfrog__",
                                      "divergent__", "energy__"}));
  EXPECT_EQ(out.rows.size(), 15u);
  EXPECT_EQ(interrupt.calls, 15);
}

// A failure after the search is the caller's to report: it passes on, and
// what was written stays.
TEST(run_adaptive_sampler, failure_in_warmup_passes_on) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(8, 2);
  on<velk::mcmc::adapt_diag_e_nuts> sampler(model, rng);
  row_recorder out;
  velk::callbacks::writer none;
  metric_recorder metric;
  message_log log;
  stopping_interrupt interrupt(3);
  try {
    (void)run_adaptive_sampler(sampler, model, {0.5, -0.2}, 10, 5, 1, 0, true,
                               rng, interrupt, log, out, none, metric, 1, 1);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "interrupted");
  }
  EXPECT_EQ(out.events, (std::vector<std::string>{"names", "row", "row"}));
  EXPECT_TRUE(metric.calls.empty());
}

// Runs `act` before iteration `at` (counted from 1).
struct acting_interrupt : velk::callbacks::interrupt {
  int at;
  std::function<void()> act;
  int calls = 0;
  acting_interrupt(int at, std::function<void()> act)
      : at(at), act(std::move(act)) {}
  void operator()() override {
    if (++calls == at) act();
  }
};

// A closing window whose adaptation step fails ends the chain inside the
// warm-up transition that closed it (the 15th: 30 iterations, buffers of 5
// and a window of 10 close one window at counter 14): that draw is not
// written, and neither the adaptation block nor the metric record is. Two
// causes: a posterior of scale 1e156, reached with an inverse metric of
// 1e302 so that the first search succeeds, whose window variance overflows;
// and a posterior that turns flat just before the window closes, so that
// the search under the new metric doubles past 1e7.
template <class Sampler>
void expect_window_failures() {
  struct failure_case {
    const char* name;
    double scale;       // of the posterior on the unconstrained space
    double inv_metric;  // times the unit metric, before warm-up
    bool flat_at_close;
    const char* message;
  };
  const failure_case cases[] = {
      {"metric overflow", 1e156, 1e302, false,
       "Numerical overflow in metric adaptation. This occurs when the sampler "
       "encounters extreme values on the unconstrained space; this may "
       "happen when the posterior density function is too wide or improper. "
       "There may be problems with your model specification."},
      {"search under the new metric", 1, 1, true,
       "Posterior is improper. Please check your model."},
  };
  for (const failure_case& c : cases) {
    scripted_model model;
    const double scale = c.scale;
    model.lp = [scale](const scripted_model::values& x, bool, bool) {
      double lp = 0;
      for (double v : x) lp -= 0.5 * (v / scale) * (v / scale);
      return lp;
    };
    // Divided twice: the scale squared overflows.
    model.grad = [scale](const scripted_model::values& x) {
      scripted_model::values g(x);
      for (double& v : g) v = -(v / scale) / scale;
      return g;
    };
    rng_t rng = velk::services::util::make_chain_rng(12, 1);
    Sampler sampler(model, rng);
    sampler.set_inv_metric(c.inv_metric * sampler.z().inv_metric);
    message_log log;
    sampler.set_window_params(30, 5, 5, 10, log);
    row_recorder out, diagnostics;
    metric_recorder metric;
    acting_interrupt interrupt(15, [&model, &c] {
      if (!c.flat_at_close) return;
      model.lp = [](const scripted_model::values&, bool, bool) { return 0.0; };
      model.grad = [](const scripted_model::values& x) {
        return scripted_model::values(x.size(), 0.0);
      };
    });
    try {
      (void)run_adaptive_sampler(sampler, model, {0.5, -0.2, 1}, 30, 5, 1, 0,
                                 true, rng, interrupt, log, out, diagnostics,
                                 metric, 1, 1);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
    EXPECT_EQ(interrupt.calls, 15) << c.name;
    std::vector<std::string> rows_written{"names"};
    rows_written.insert(rows_written.end(), 14, "row");
    EXPECT_EQ(out.events, rows_written) << c.name;
    EXPECT_EQ(diagnostics.events, rows_written) << c.name;
    EXPECT_TRUE(metric.calls.empty()) << c.name;
    for (const std::string& m : log.messages)
      EXPECT_EQ(m.find("error:"), std::string::npos) << c.name << ": " << m;
  }
}

TEST(run_adaptive_sampler, diag_e_nuts_failed_window_ends_the_chain) {
  expect_window_failures<on<velk::mcmc::adapt_diag_e_nuts>>();
}
TEST(run_adaptive_sampler, dense_e_static_hmc_failed_window_ends_the_chain) {
  expect_window_failures<on<velk::mcmc::adapt_dense_e_static_hmc>>();
}

TEST(run_adaptive_sampler, refuses_settings_it_cannot_run_before_searching) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(8, 2);
  const rng_t unused = rng;
  on<velk::mcmc::adapt_diag_e_nuts> sampler(model, rng);
  row_recorder out;
  velk::callbacks::writer none;
  metric_recorder metric;
  message_log log;
  stopping_interrupt interrupt;
  try {
    (void)run_adaptive_sampler(sampler, model, {0.5, -0.2}, 10, 5, 0, 0, true,
                               rng, interrupt, log, out, none, metric, 1, 1);
    ADD_FAILURE() << "thin 0 accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()),
              "thin is 0, but must be greater than or equal to 1");
  }
  EXPECT_FALSE(sampler.adapting());
  EXPECT_TRUE(out.events.empty());
  EXPECT_TRUE(rng == unused);
}

// The whole output of an adaptive chain as the services configure it,
// with a window that closes inside the warm-up (30 iterations, re-split
// 4/23/3), saved warm-up draws and generated quantities that draw from
// the chain's engine; the timing lines aside.
std::vector<std::string> chain_output(std::uint32_t seed, std::uint32_t id) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(seed, id);
  on<velk::mcmc::adapt_diag_e_nuts> sampler(model, rng);
  message_log log;
  sampler.set_nominal_stepsize(1);
  sampler.set_max_depth(10);
  auto& stepsize = sampler.get_stepsize_adaptation();
  stepsize.set_mu(std::log(10 * 1.0));
  stepsize.set_delta(0.8);
  sampler.set_window_params(30, 75, 50, 25, log);
  string_writer out(18);
  velk::callbacks::writer none;
  velk::callbacks::structured_writer no_record;
  stopping_interrupt interrupt;
  EXPECT_TRUE(run_adaptive_sampler(sampler, model, {0.5, -0.2}, 30, 5, 1, 0,
                                   true, rng, interrupt, log, out, none,
                                   no_record, id, 1));
  std::vector<std::string> lines = out.lines();
  lines.resize(lines.size() - 5);
  return lines;
}

TEST(run_adaptive_sampler, chain_repeats_from_its_seed_and_id) {
  const std::vector<std::string> first = chain_output(20240601, 1);
  EXPECT_EQ(first.size(), 1 + 30 + 4 + 5u);
  EXPECT_EQ(chain_output(20240601, 1), first);
  const std::vector<std::string> other = chain_output(20240601, 2);
  ASSERT_EQ(other.size(), first.size());
  EXPECT_EQ(other[0], first[0]);
  for (std::size_t i = 1; i < first.size(); ++i)
    if (first[i][0] != '#' || first[i].find("Step size") != std::string::npos) {
      EXPECT_NE(other[i], first[i]) << "line " << i;
    }
}

// Golden rows for seed 20240601, chain 1, taken from this implementation
// once its moments and adaptation passed their tests: the first warm-up
// draw, the draws at which the window closes (warm-up counter 26) and the
// two after it, under the new metric and the freshly searched step size,
// the adaptation block and every draw. A change in the order or number of
// the engine's draws (momenta, tree directions, selections, the step-size
// searches, the generated quantities) changes every later value.
std::vector<double> fields(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) values.push_back(std::stod(field));
  return values;
}

void expect_row(const std::string& line, const std::vector<double>& expected,
                std::size_t index) {
  const std::vector<double> actual = fields(line);
  ASSERT_EQ(actual.size(), expected.size()) << "line " << index;
  for (std::size_t j = 0; j < actual.size(); ++j)
    EXPECT_NEAR(actual[j], expected[j], 1e-12 * (1 + std::abs(expected[j])))
        << "line " << index << " column " << j;
}

TEST(run_adaptive_sampler, golden_rows) {
  const std::vector<std::string> lines = chain_output(20240601, 1);
  ASSERT_EQ(lines.size(), 40u);
  const std::vector<std::size_t> warmup_lines{1, 27, 28, 30};
  const std::vector<std::vector<double>> warmup{
      {-0.195743282397408513, 0.987394305244213455, 1, 1, 1, 0,
       0.223558354922762603, 0.534143694529403801, 0.721914733711048529,
       1.44382946742209706, 1.13074575209786587, 0.397574587563423731},
      {-3.27854348490545267, 0.264129963201947426, 1.4232911266529289, 1, 1, 0,
       3.617872919654324, -2.52662209946761607, 1.51627157891524744,
       3.03254315783049488, 2.46350434951208186, 2.48171839194680466},
      {-3.27854348490545267, 2.10118261981466095e-15, 2.56987123661826899, 1, 1,
       0, 3.47574910041950913, -2.52662209946761607, 1.51627157891524744,
       3.03254315783049488, -2.53891021519488458, 2.7332784898647331},
      {-2.91037432137260277, 1, 0.591676481063463044, 2, 3, 0,
       3.40473215831628373, -2.35937031244542306, 1.65550075244496608,
       3.31100150488993217, -6.48318180275597733, -1.97244274946498122},
  };
  for (std::size_t k = 0; k < warmup.size(); ++k)
    expect_row(lines[warmup_lines[k]], warmup[k], warmup_lines[k]);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 31, lines.begin() + 35),
            (std::vector<std::string>{
                "# Adaptation terminated", "# Step size = 1.02042",
                "# Diagonal elements of inverse mass matrix:",
                "# 0.995932, 0.336769"}));
  const std::vector<std::vector<double>> draws{
      {-0.911142059365154244, 1, 1.02041870186861705, 1, 1, 0,
       2.41134809478538426, -1.24739963460475245, 1.67534912989329676,
       3.35069825978659352, -2.89971264025323094, 1.13201475731615497},
      {-0.398695561535896303, 1, 1.02041870186861705, 2, 3, 0,
       0.900517625048307124, 0.867580746043779771, 0.809441009440898473,
       1.61888201888179695, 0.258570734329106156, 3.00816972455810472},
      {-0.470842280745164932, 0.988054791156235512, 1.02041870186861705, 2, 3,
       0, 0.650839415036172264, -0.825381839914895998, 1.66582886975192879,
       3.33165773950385757, -2.38888451045566974, -1.69287307109069207},
      {-0.470842280745164932, 0.393515421945753341, 1.02041870186861705, 1, 3,
       0, 4.12941279508573178, -0.825381839914895998, 1.66582886975192879,
       3.33165773950385757, 4.0224513541581155, 1.06681258617825159},
      {-0.166836208564646149, 0.995936757355363356, 1.02041870186861705, 3, 7,
       0, 0.608423570494870836, -0.0586840492109425016, 0.562898922599737617,
       1.12579784519947523, -0.419010282141270396, -0.767745279399703273},
  };
  for (std::size_t k = 0; k < draws.size(); ++k)
    expect_row(lines[35 + k], draws[k], 35 + k);
}

// An adaptive diagonal static chain as the services configure it (step
// size 1, integration time 1.9, no jitter), with the same re-split warm-up
// as chain_output, so that a window closes at counter 26. Every row also
// records the sampler's step count after its transition and adaptation
// step.
struct static_chain {
  struct recorder : row_recorder {
    const on<velk::mcmc::adapt_diag_e_static_hmc>* sampler = nullptr;
    std::vector<int> steps;
    void operator()(const std::vector<double>& row) override {
      row_recorder::operator()(row);
      steps.push_back(sampler->get_num_steps());
    }
    using row_recorder::operator();
  };

  static constexpr double int_time = 1.9;
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(20240601, 1);
  on<velk::mcmc::adapt_diag_e_static_hmc> sampler{model, rng};
  recorder out;

  static_chain() {
    message_log log;
    sampler.set_stepsize_and_int_time(1, int_time);
    auto& stepsize = sampler.get_stepsize_adaptation();
    stepsize.set_mu(std::log(10 * 1.0));
    stepsize.set_delta(0.8);
    sampler.set_window_params(30, 75, 50, 25, log);
    out.sampler = &sampler;
    velk::callbacks::writer none;
    velk::callbacks::structured_writer no_record;
    stopping_interrupt interrupt;
    EXPECT_TRUE(run_adaptive_sampler(sampler, model, {0.5, -0.2}, 30, 5, 1, 0,
                                     true, rng, interrupt, log, out, none,
                                     no_record, 1, 1));
  }
};

TEST(run_adaptive_sampler, static_chain_keeps_the_last_warmup_step_count) {
  static_chain chain;
  const row_recorder& out = chain.out;
  ASSERT_EQ(out.rows.size(), 35u);
  EXPECT_EQ(
      std::vector<std::string>(out.header.begin(), out.header.begin() + 5),
      (std::vector<std::string>{"lp__", "accept_stat__", "stepsize__",
                                "int_time__", "energy__"}));
  EXPECT_EQ(out.column("int_time__"),
            std::vector<double>(35, static_chain::int_time));

  // Sampling runs at the averaged step size, which the block reports...
  const double final_step = chain.sampler.get_nominal_stepsize();
  EXPECT_EQ(
      final_step,
      std::exp(chain.sampler.get_stepsize_adaptation().get_log_step_average()));
  const std::vector<double> step_sizes = out.column("stepsize__");
  EXPECT_EQ(std::vector<double>(step_sizes.begin() + 30, step_sizes.end()),
            std::vector<double>(5, final_step));
  std::stringstream block;
  block << "text: Step size = " << final_step;
  const auto at = std::find(out.events.begin(), out.events.end(),
                            "text: Adaptation terminated");
  ASSERT_EQ(at - out.events.begin(), 1 + 30);
  EXPECT_EQ(*(at + 1), block.str());

  // ... with the step count the last warm-up transition left, which the
  // final step size alone would not give.
  const int last_warmup = chain.out.steps[29];
  EXPECT_EQ(
      std::vector<int>(chain.out.steps.begin() + 30, chain.out.steps.end()),
      std::vector<int>(5, last_warmup));
  EXPECT_NE(static_cast<int>(static_chain::int_time / final_step), last_warmup);
}

// Golden rows for seed 20240601, chain 1, taken from this implementation
// once the static kernel, its adaptation and the runner passed their
// tests: the first warm-up draw, the draw at which the window closes
// (counter 26) and the three after it, under the new metric and the
// freshly searched step size, the adaptation block and every draw, each
// with the step count it left. A change in the order or number of the
// engine's draws (momenta, acceptance draws, the step-size searches, the
// generated quantities) changes every later value.
TEST(run_adaptive_sampler, static_chain_golden_rows) {
  static_chain chain;
  const row_recorder& out = chain.out;
  ASSERT_EQ(out.rows.size(), 35u);
  const std::vector<std::size_t> kept{0, 26, 27, 28, 29, 30, 31, 32, 33, 34};
  const std::vector<int> steps{1, 1, 1, 4, 5, 5, 5, 5, 5, 5};
  const std::vector<std::vector<double>> golden{
      {-0.195743282397408513, 0.987394305244213455, 1, 1.9,
       0.223558354922762603, 0.534143694529403801, 0.721914733711048529,
       1.44382946742209706, -0.291283373046209326, 1.13074575209786587},
      {-0.968105521321528717, 0.799631340204237984, 2.02095122614451173, 1.9,
       1.24675052082263793, 1.24323397686820747, 1.86817918023032448,
       3.73635836046064895, 0.815755845569519966, 0.582860321082238175},
      {-0.968105521321528717, 0.00338384703174653958, 2.04646222276372702, 1.9,
       2.16254101935475562, 1.24323397686820747, 1.86817918023032448,
       3.73635836046064895, 0.040699279885284767, 8.7324418598057072},
      {-0.968105521321528717, 4.5926331123609216e-151, 4.80811273790184845, 1.9,
       0.999921256697763328, 1.24323397686820747, 1.86817918023032448,
       3.73635836046064895, -0.538739868861180415, -1.47077655542103947},
      {-0.968105521321528717, 0.898224370327500021, 0.474941940925650175, 1.9,
       4.97995565581448485, 1.24323397686820747, 1.86817918023032448,
       3.73635836046064895, -5.17523020162531022, -0.193192504214227956},
      {-0.907879850369835206, 1, 0.727249222277809193, 1.9,
       0.984099700694459179, -1.19638105930812499, 0.537930528874022484,
       1.07586105774804497, -1.20018257211408574, -1.29061502535284744},
      {-0.335581417443113927, 1, 0.727249222277809193, 1.9, 2.03559199854805239,
       0.553301163965708387, 1.82973179162884758, 3.65946358325769516,
       -5.2047476758701201, 0.623644382419663801},
      {-0.340554655416738239, 0.999714123089310736, 0.727249222277809193, 1.9,
       0.655719393817770113, -0.539886204132111747, 0.535686995213707107,
       1.07137399042741421, -0.882158603551160159, 0.369525562695742105},
      {-0.52499055366556413, 0.978593999095313083, 0.727249222277809193, 1.9,
       0.914577612497567083, 0.79813227197786063, 1.90146433963779216,
       3.80292867927558431, 3.12794383822685473, -3.68679819741623049},
      {-0.623118923115204448, 0.98742274826917531, 0.727249222277809193, 1.9,
       3.99627325477617701, -0.955558497560812126, 0.561475105694193788,
       1.12295021138838758, -1.2323170137876378, -2.69052132448701364},
  };
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::vector<double>& row = out.rows[kept[k]];
    ASSERT_EQ(row.size(), golden[k].size()) << "row " << kept[k];
    for (std::size_t j = 0; j < row.size(); ++j)
      EXPECT_NEAR(row[j], golden[k][j], 1e-12 * (1 + std::abs(golden[k][j])))
          << "row " << kept[k] << " column " << j;
    EXPECT_EQ(chain.out.steps[kept[k]], steps[k]) << "row " << kept[k];
  }
  const auto at = std::find(out.events.begin(), out.events.end(),
                            "text: Adaptation terminated");
  ASSERT_LE(at + 4, out.events.end());
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 4),
            (std::vector<std::string>{
                "text: Step size = 0.727249",
                "text: Diagonal elements of inverse mass matrix:",
                "text: 0.899178, 0.711507"}));
}

}  // namespace
