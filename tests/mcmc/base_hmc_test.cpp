#include <velk/callbacks/structured_writer.hpp>
#include <velk/mcmc/dense_e_static_hmc.hpp>
#include <velk/mcmc/diag_e_static_hmc.hpp>
#include <velk/mcmc/unit_e_static_hmc.hpp>
#include <velk/model/model_base.hpp>

#include <mcmc/analytic_model.hpp>
#include <mcmc/capture_logger.hpp>
#include <model/recording_callbacks.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/uniform_01.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using rng_t = boost::random::mixmax;
using velk::model::model_base;
using velk_test::analytic_model;
using velk_test::capture_logger;

// Reaches the step size directly, as the adaptation does.
class open_sampler : public velk::mcmc::diag_e_static_hmc<model_base, rng_t> {
 public:
  using diag_e_static_hmc::diag_e_static_hmc;
  void force_nominal_stepsize(double e) { nominal_stepsize = e; }
};

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(base_hmc, construction_defaults) {
  analytic_model model(2, velk_test::standard_normal_density());
  rng_t rng(0, 1, 1, 1);
  velk::mcmc::diag_e_static_hmc<model_base, rng_t> sampler(model, rng);
  EXPECT_EQ(sampler.get_nominal_stepsize(), 0.1);
  EXPECT_EQ(sampler.get_current_stepsize(), 0.1);
  EXPECT_EQ(sampler.get_stepsize_jitter(), 0);
  EXPECT_EQ(sampler.z().q.size(), 2);
  EXPECT_EQ(sampler.z().inv_metric, Eigen::VectorXd::Ones(2));
  EXPECT_EQ(sampler.z().V, 0);
}

TEST(base_hmc, setters_ignore_values_out_of_range) {
  analytic_model model(1, velk_test::standard_normal_density());
  rng_t rng(0, 1, 1, 1);
  velk::mcmc::unit_e_static_hmc<model_base, rng_t> sampler(model, rng);
  struct row {
    double value;
    double stepsize_after;
  };
  for (const row& r : {row{0, 0.1}, row{-1, 0.1}, row{nan, 0.1},
                       row{0.25, 0.25}, row{-0.5, 0.25}}) {
    sampler.set_nominal_stepsize(r.value);
    EXPECT_EQ(sampler.get_nominal_stepsize(), r.stepsize_after) << r.value;
  }
  for (const row& r : {row{0, 0}, row{1, 0}, row{1.5, 0}, row{-0.2, 0},
                       row{nan, 0}, row{0.5, 0.5}, row{1, 0.5}}) {
    sampler.set_stepsize_jitter(r.value);
    EXPECT_EQ(sampler.get_stepsize_jitter(), r.stepsize_after) << r.value;
  }
}

// Without jitter the engine is left alone; with jitter j one uniform u
// gives nominal * (1 + j (2u - 1)).
TEST(base_hmc, jitter_takes_one_uniform_draw) {
  analytic_model model(1, velk_test::standard_normal_density());
  rng_t rng(0, 1, 9, 2);
  velk::mcmc::unit_e_static_hmc<model_base, rng_t> sampler(model, rng);
  sampler.set_nominal_stepsize(0.8);
  rng_t before = rng;
  sampler.sample_stepsize();
  EXPECT_TRUE(rng == before);
  EXPECT_EQ(sampler.get_current_stepsize(), 0.8);

  sampler.set_stepsize_jitter(0.5);
  double lo = 1, hi = 0;
  for (int i = 0; i < 2000; ++i) {
    rng_t copy = rng;
    const double u = boost::uniform_01<>()(copy);
    sampler.sample_stepsize();
    EXPECT_TRUE(rng == copy);
    EXPECT_EQ(sampler.get_current_stepsize(), 0.8 * (1 + 0.5 * (2 * u - 1)));
    lo = std::min(lo, sampler.get_current_stepsize());
    hi = std::max(hi, sampler.get_current_stepsize());
  }
  // Uniform on [0.4, 1.2): 2000 draws come within 0.01 of both ends.
  EXPECT_GE(lo, 0.4);
  EXPECT_LT(hi, 1.2);
  EXPECT_LT(lo, 0.41);
  EXPECT_GT(hi, 1.19);
  EXPECT_EQ(sampler.get_nominal_stepsize(), 0.8);
}

TEST(base_hmc, sampler_state_lines) {
  analytic_model model(2, velk_test::standard_normal_density());
  rng_t rng(0, 1, 1, 1);
  velk::mcmc::diag_e_static_hmc<model_base, rng_t> sampler(model, rng);
  sampler.set_nominal_stepsize(0.8);
  Eigen::VectorXd m(2);
  m << 1, 0.25;
  sampler.set_inv_metric(m);
  velk_test::recording_writer writer;
  sampler.write_sampler_state(writer);
  EXPECT_EQ(writer.lines,
            (std::vector<std::string>{"Step size = 0.8",
                                      "Diagonal elements of inverse mass "
                                      "matrix:",
                                      "1, 0.25"}));
}

// Records the calls of the structured writer.
class recording_structured_writer : public velk::callbacks::structured_writer {
 public:
  std::vector<std::string> calls;
  void begin_record() override { calls.push_back("begin"); }
  void end_record() override { calls.push_back("end"); }
  void write(const std::string& key, double value) override {
    std::stringstream s;
    s << key << "=" << value;
    calls.push_back(s.str());
  }
  void write(const std::string& key, const std::string& value) override {
    calls.push_back(key + "=\"" + value + "\"");
  }
  void write(const std::string& key,
             const Eigen::Matrix<double, -1, 1>& values) override {
    std::stringstream s;
    s << key << "=vector[" << values.transpose() << "]";
    calls.push_back(s.str());
  }
  void write(const std::string& key,
             const Eigen::Matrix<double, -1, -1>& values) override {
    std::stringstream s;
    s << key << "=matrix" << values.rows() << "x" << values.cols() << "["
      << Eigen::Map<const Eigen::VectorXd>(values.data(), values.size())
             .transpose()
      << "]";
    calls.push_back(s.str());
  }
};

TEST(base_hmc, adapted_metric_records) {
  analytic_model model(3, velk_test::standard_normal_density());
  rng_t rng(0, 1, 1, 1);

  velk::mcmc::unit_e_static_hmc<model_base, rng_t> unit(model, rng);
  recording_structured_writer w1;
  unit.write_sampler_state_struct(w1);
  EXPECT_EQ(w1.calls, (std::vector<std::string>{
                          "begin", "stepsize=0.1", "metric_type=\"unit_e\"",
                          "inv_metric=vector[1 1 1]", "end"}));

  velk::mcmc::diag_e_static_hmc<model_base, rng_t> diag(model, rng);
  diag.set_nominal_stepsize(0.5);
  Eigen::VectorXd m(3);
  m << 2, 3, 4;
  diag.set_inv_metric(m);
  recording_structured_writer w2;
  diag.write_sampler_state_struct(w2);
  EXPECT_EQ(w2.calls, (std::vector<std::string>{
                          "begin", "stepsize=0.5", "metric_type=\"diag_e\"",
                          "inv_metric=vector[2 3 4]", "end"}));

  velk::mcmc::dense_e_static_hmc<model_base, rng_t> dense(model, rng);
  recording_structured_writer w3;
  dense.write_sampler_state_struct(w3);
  EXPECT_EQ(w3.calls, (std::vector<std::string>{
                          "begin", "stepsize=0.1", "metric_type=\"dense_e\"",
                          "inv_metric=matrix3x3[1 0 0 0 1 0 0 0 1]", "end"}));
}

TEST(base_hmc, diagnostics_are_the_points_q_p_g) {
  analytic_model model(2, velk_test::standard_normal_density());
  rng_t rng(0, 1, 1, 1);
  velk::mcmc::unit_e_static_hmc<model_base, rng_t> sampler(model, rng);
  sampler.z().q << 1, 2;
  sampler.z().p << 3, 4;
  sampler.z().g << 5, 6;
  std::vector<std::string> names{"lp__"};
  sampler.get_sampler_diagnostic_names({"mu", "sigma"}, names);
  EXPECT_EQ(names, (std::vector<std::string>{"lp__", "mu", "sigma", "p_mu",
                                             "p_sigma", "g_mu", "g_sigma"}));
  std::vector<double> values;
  sampler.get_sampler_diagnostics(values);
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

// Starting points the search leaves alone: no parameters (the step size
// becomes NaN), and a step size of 0, NaN or above 1e7.
TEST(init_stepsize, returns_at_once_for_unusable_starts) {
  {
    analytic_model model(0, velk_test::standard_normal_density());
    rng_t rng(0, 1, 1, 1);
    open_sampler sampler(model, rng);
    capture_logger logger;
    sampler.init_stepsize(logger);
    EXPECT_TRUE(std::isnan(sampler.get_nominal_stepsize()));
    velk_test::recording_writer writer;
    sampler.write_sampler_stepsize(writer);
    EXPECT_EQ(writer.lines, std::vector<std::string>{"Step size = nan"});
  }
  for (double start : {0.0, nan, 2e7}) {
    analytic_model model(2, velk_test::standard_normal_density());
    rng_t rng(0, 1, 1, 1);
    const rng_t before = rng;
    open_sampler sampler(model, rng);
    sampler.force_nominal_stepsize(start);
    capture_logger logger;
    sampler.init_stepsize(logger);
    if (std::isnan(start))
      EXPECT_TRUE(std::isnan(sampler.get_nominal_stepsize()));
    else
      EXPECT_EQ(sampler.get_nominal_stepsize(), start);
    EXPECT_TRUE(rng == before) << start;
    EXPECT_EQ(model.evaluations, 0) << start;
  }
}

// A small step on a smooth target keeps H: the search doubles from 0.1;
// a huge one loses it: the search halves from 100. Either way the point
// comes back exactly as it was.
TEST(init_stepsize, doubles_or_halves_and_restores_the_point) {
  for (double start : {0.1, 100.0}) {
    analytic_model model(3, velk_test::standard_normal_density());
    rng_t rng(0, 1, 11, 1);
    velk::mcmc::unit_e_static_hmc<model_base, rng_t> sampler(model, rng);
    sampler.set_nominal_stepsize(start);
    sampler.z().q << 0.5, -1, 2;
    sampler.z().p << 1, 2, 3;
    sampler.z().g << 4, 5, 6;
    sampler.z().V = 7;
    const velk::mcmc::ps_point before(sampler.z());
    capture_logger logger;
    sampler.init_stepsize(logger);
    const double ratio = sampler.get_nominal_stepsize() / start;
    if (start < 1) {
      EXPECT_GT(ratio, 1);
    } else {
      EXPECT_LT(ratio, 1);
    }
    // A power of two.
    int exponent;
    EXPECT_EQ(std::frexp(ratio, &exponent), 0.5) << start;
    EXPECT_EQ(sampler.z().q, before.q);
    EXPECT_EQ(sampler.z().p, before.p);
    EXPECT_EQ(sampler.z().g, before.g);
    EXPECT_EQ(sampler.z().V, before.V);
    EXPECT_TRUE(logger.entries.empty());
  }
}

// A flat density never loses energy: the search doubles past 1e7. Raised
// with the value that failed, 0.1 * 2^27.
TEST(init_stepsize, improper_posterior) {
  analytic_model model(2, velk_test::constant_density());
  rng_t rng(0, 1, 1, 1);
  velk::mcmc::unit_e_static_hmc<model_base, rng_t> sampler(model, rng);
  sampler.z().q.setZero();
  capture_logger logger;
  try {
    sampler.init_stepsize(logger);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Posterior is improper. Please check your model.");
  }
  EXPECT_EQ(sampler.get_nominal_stepsize(), 0.1 * (1 << 27));
}

// Finite only at q = 0: every step from there is rejected, however small,
// so the search halves down to 0. The inverse metric of 1e300 makes the
// velocity so large that the step never underflows to q = 0 first.
TEST(init_stepsize, no_small_enough_step) {
  analytic_model model(1, velk_test::spike_density());
  rng_t rng(0, 1, 1, 1);
  velk::mcmc::diag_e_static_hmc<model_base, rng_t> sampler(model, rng);
  Eigen::VectorXd m(1);
  m << 1e300;
  sampler.set_inv_metric(m);
  sampler.z().q.setZero();
  capture_logger logger;
  try {
    sampler.init_stepsize(logger);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "No acceptably small step size could be found. Perhaps the "
                 "posterior is not continuous?");
  }
  EXPECT_EQ(sampler.get_nominal_stepsize(), 0);
  EXPECT_GT(logger.count("error"), 1000 * 5);
}

// A model failing everywhere makes H0 and h infinite, so the energy change
// is NaN and the search stops at once with the step size unchanged.
TEST(init_stepsize, nan_energy_change_stops_the_search) {
  analytic_model model(
      2, velk_test::failing_density<std::domain_error>("bad scale"));
  rng_t rng(0, 1, 1, 1);
  velk::mcmc::unit_e_static_hmc<model_base, rng_t> sampler(model, rng);
  sampler.set_nominal_stepsize(0.3);
  capture_logger logger;
  sampler.init_stepsize(logger);
  EXPECT_EQ(sampler.get_nominal_stepsize(), 0.3);
  // Two probes, each evaluating the start and the end of its step.
  EXPECT_EQ(model.evaluations, 4);
  EXPECT_EQ(logger.count("error"), 4 * 5);
}

TEST(init_stepsize, other_model_exceptions_pass_through) {
  analytic_model model(
      2, velk_test::failing_density<std::runtime_error>("index out of range"));
  rng_t rng(0, 1, 1, 1);
  velk::mcmc::dense_e_static_hmc<model_base, rng_t> sampler(model, rng);
  capture_logger logger;
  try {
    sampler.init_stepsize(logger);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "index out of range");
  }
}

}  // namespace

namespace {

// The search of an ordinary start, pinned for a fixed seed: the step size
// it settles on and the engine's next draw, which together catch a change
// in the number or order of the momentum draws between probes.
TEST(init_stepsize, golden_search_of_a_fixed_seed) {
  analytic_model model(3, velk_test::standard_normal_density());
  rng_t rng(0, 1, 2024, 1);
  velk::mcmc::diag_e_static_hmc<model_base, rng_t> sampler(model, rng);
  sampler.set_nominal_stepsize(0.05);
  sampler.z().q << 0.5, -1, 2;
  sampler.z().inv_metric << 1, 4, 0.25;
  capture_logger logger;
  sampler.z().V = 0.5 * sampler.z().q.squaredNorm();
  sampler.z().g = sampler.z().q;
  sampler.init_stepsize(logger);
  EXPECT_EQ(sampler.get_nominal_stepsize(), 0.05 * 16);
  EXPECT_EQ(rng(), 1522074241104711412ULL);
  EXPECT_TRUE(logger.entries.empty());
}

}  // namespace
