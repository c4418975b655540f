// The ADVI services: the layout of the output and diagnostic rows, the two
// log densities of a draw, the messages, and the result codes of runs that
// cannot start, runs that fail and arguments that are refused.

#include <services/advi/advi_harness.hpp>
#include <services/advi/scale_model.hpp>
#include <support/gaussian_model.hpp>
#include <velk/io/array_var_context.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk_test::advi_run;
using velk_test::advi_settings;
using velk_test::family;
using velk_test::name_of;
using velk_test::run_service;

const family both[] = {family::meanfield, family::fullrank};

velk_test::gaussian_model small_gaussian(double sd_scale = 1,
                                         double offset = 0) {
  Eigen::VectorXd mu(2), sd(2);
  mu << 1.5, -2;
  sd << 0.5 * sd_scale, 2 * sd_scale;
  return velk_test::gaussian_model::independent(mu, sd, offset);
}

// The messages from `from` on.
std::vector<std::string> tail(const advi_run& r, std::size_t from) {
  return std::vector<std::string>(r.log.messages.begin() + from,
                                  r.log.messages.end());
}

std::size_t count_level(const advi_run& r, const std::string& level) {
  std::size_t n = 0;
  for (const std::string& m : r.log.messages)
    if (m.compare(0, level.size() + 2, level + ": ") == 0) ++n;
  return n;
}

TEST(AdviService, WritesHeaderMeanAndDrawsWithAndWithoutAdaptation) {
  for (family f : both) {
    for (bool adapt : {true, false}) {
      SCOPED_TRACE(std::string(name_of(f)) + (adapt ? " adapt" : " fixed"));
      auto target = small_gaussian();
      advi_settings s;
      s.adapt_engaged = adapt;
      s.output_samples = 20;
      advi_run r;
      run_service(f, target, s, r);
      ASSERT_EQ(r.code, 0);

      std::vector<std::string> calls{"names"};
      if (adapt) {
        calls.push_back("text: Stepsize adaptation complete.");
        // The step size the adaptation reported.
        std::string eta;
        for (const std::string& m : r.log.messages)
          if (m.rfind("info: Success! Found best value [eta = ", 0) == 0)
            eta = m.substr(m.find("= ") + 2, m.find(']') - m.find("= ") - 2);
        ASSERT_FALSE(eta.empty());
        calls.push_back("text: eta = " + eta);
      }
      calls.insert(calls.end(), 21, "values");
      EXPECT_EQ(r.output.calls, calls);
      EXPECT_EQ(r.output.names.at(0),
                (std::vector<std::string>{"lp__", "log_p__", "log_g__", "x.1",
                                          "x.2"}));
      ASSERT_EQ(r.output.rows.size(), 21u);
      EXPECT_EQ(r.output.rows[0][1], 0);
      EXPECT_EQ(r.output.rows[0][2], 0);
      for (const auto& row : r.output.rows) {
        ASSERT_EQ(row.size(), 5u);
        EXPECT_EQ(row[0], 0);
      }

      // The trace: the header as a text line, then (t, seconds, ELBO) at
      // every 100th iteration.
      ASSERT_GE(r.diagnostic.calls.size(), 2u);
      EXPECT_EQ(r.diagnostic.calls[0], "text: iter,time_in_seconds,ELBO");
      EXPECT_EQ(r.diagnostic.texts.size(), 1u);
      for (std::size_t k = 0; k < r.diagnostic.rows.size(); ++k) {
        ASSERT_EQ(r.diagnostic.rows[k].size(), 3u);
        EXPECT_EQ(r.diagnostic.rows[k][0], 100.0 * (k + 1));
        EXPECT_GE(r.diagnostic.rows[k][1], 0);
      }

      ASSERT_EQ(r.init.rows.size(), 1u);
      EXPECT_EQ(r.init.rows[0].size(), 2u);
      EXPECT_EQ(r.interrupt.calls, 0);
      EXPECT_EQ(count_level(r, "warn") + count_level(r, "error"), 0u);
      const std::vector<std::string> last(r.log.messages.end() - 3,
                                          r.log.messages.end());
      EXPECT_EQ(last, (std::vector<std::string>{
                          "info: ",
                          "info: Drawing a sample of size 20 from the "
                          "approximate posterior... ",
                          "info: COMPLETED."}));
    }
  }
}

// log_p__ keeps every constant and the log-Jacobian of tau = exp(u);
// transformed parameters and generated quantities follow the parameters.
TEST(AdviService, LogDensityOfADrawHasConstantsAndJacobian) {
  for (family f : both) {
    SCOPED_TRACE(name_of(f));
    velk_test::scale_model model;
    advi_settings s;
    s.output_samples = 50;
    advi_run r;
    run_service(f, model, s, r);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.output.names.at(0),
              (std::vector<std::string>{"lp__", "log_p__", "log_g__", "mu",
                                        "tau", "tau_sq", "y"}));
    ASSERT_EQ(r.output.rows.size(), 51u);
    for (std::size_t k = 0; k < r.output.rows.size(); ++k) {
      const std::vector<double>& row = r.output.rows[k];
      SCOPED_TRACE(k);
      ASSERT_EQ(row.size(), 7u);
      EXPECT_DOUBLE_EQ(row[5], row[4] * row[4]);
      if (k == 0) continue;
      const double expected =
          velk_test::scale_model::log_density(row[3], row[4]);
      EXPECT_NEAR(row[1], expected, 1e-12 * (1 + std::fabs(expected)));
    }
  }
}

// log_g__ is -|eta|^2 / 2 of the draw's standard normal vector, whatever
// the fitted scale: two targets that differ only in scale use the engine
// alike (no dropped draws, no adaptation, the ascent runs to its limit),
// so they draw the same eta and must give the same log_g__ while their
// draws differ. -2 log_g__ is then chi-square with 2 degrees of freedom:
// mean 2, variance 4, so the mean of 4000 has sd 0.032; the bound is 5 sd.
TEST(AdviService, LogGIsTheStandardNormalKernelOfEta) {
  for (family f : both) {
    SCOPED_TRACE(name_of(f));
    advi_settings s;
    s.adapt_engaged = false;
    s.eta = 0.1;
    s.tol_rel_obj = 1e-12;
    s.max_iterations = 300;
    s.output_samples = 4000;
    auto narrow = small_gaussian(1);
    auto wide = small_gaussian(10);
    advi_run a, b;
    run_service(f, narrow, s, a);
    run_service(f, wide, s, b);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(b.code, 0);
    ASSERT_EQ(a.output.rows.size(), 4001u);
    ASSERT_EQ(b.output.rows.size(), 4001u);
    double sum = 0;
    for (std::size_t k = 1; k < a.output.rows.size(); ++k) {
      ASSERT_EQ(a.output.rows[k][2], b.output.rows[k][2]) << k;
      ASSERT_NE(a.output.rows[k][3], b.output.rows[k][3]) << k;
      ASSERT_LE(a.output.rows[k][2], 0) << k;
      sum += -2 * a.output.rows[k][2];
    }
    EXPECT_NEAR(sum / 4000, 2, 0.16);
  }
}

// The text a model prints while its output is written reaches the logger
// once per row, at info, the write and the log density of a draw together.
TEST(AdviService, ModelTextOfTheOutputRowsIsLoggedOncePerRow) {
  for (family f : both) {
    SCOPED_TRACE(name_of(f));
    velk_test::scale_model model;
    model.print_write_array = "[write_array]";
    model.write_array_hook = [&model](int call) {
      if (call == 1) model.print_double = "[log_prob]";
    };
    advi_settings s;
    s.output_samples = 3;
    advi_run r;
    run_service(f, model, s, r);
    ASSERT_EQ(r.code, 0);
    const std::vector<std::string> expected{
        "info: [write_array]",
        "info: ",
        "info: Drawing a sample of size 3 from the approximate posterior... ",
        "info: [write_array][log_prob]",
        "info: [write_array][log_prob]",
        "info: [write_array][log_prob]",
        "info: COMPLETED."};
    ASSERT_GE(r.log.messages.size(), expected.size());
    EXPECT_EQ(tail(r, r.log.messages.size() - expected.size()), expected);
  }
}

// Without a usable start nothing reaches the output or the trace, and the
// reason closes the log at error level.
TEST(AdviService, NoInitialValuesReturn78) {
  const velk::io::array_var_context misshapen({"x"}, {1, 2, 3}, {{3}});
  struct row {
    const char* what;
    double reject_above;
    double init_radius;
    const velk::io::var_context* init;
    const char* message;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const row& c : {
           row{"every point rejected", -1e300, 2, nullptr,
               "Initialization failed."},
           row{"negative radius", inf, -1, nullptr,
               "Initial radius is -1, but must be finite and non-negative."},
           row{"misshapen initial values", inf, 2, &misshapen,
               "mismatch in dimension declared and found in context; "
               "processing stage=parameter initialization; variable "
               "name=x; position=0; dims declared=(2); dims found=(3)"},
       }) {
    for (family f : both) {
      SCOPED_TRACE(std::string(c.what) + " " + name_of(f));
      Eigen::VectorXd mu(2);
      mu << 1.5, -2;
      velk_test::gaussian_model target(mu, Eigen::MatrixXd::Identity(2, 2), 0,
                                       c.reject_above);
      advi_settings s;
      s.init_radius = c.init_radius;
      advi_run r;
      run_service(f, target, s, r, c.init);
      EXPECT_EQ(r.code, 78);
      EXPECT_EQ(r.log.messages.back(), std::string("error: ") + c.message);
      EXPECT_TRUE(r.output.calls.empty());
      EXPECT_TRUE(r.diagnostic.calls.empty());
      EXPECT_TRUE(r.init.calls.empty());
    }
  }
}

// A failure after the start returns 70 with its message as the last line
// of the log; what was written before it stays.
TEST(AdviService, FailuresAfterTheStartReturn70) {
  struct row {
    const char* what;
    void (*setup)(advi_settings&, velk_test::scale_model&);
    const char* message;
    std::vector<std::string> output_calls;
  };
  const std::vector<std::string> adapted{
      "names", "text: Stepsize adaptation complete.", "text: eta = 1"};
  auto with = [](std::vector<std::string> calls, int values) {
    calls.insert(calls.end(), values, "values");
    return calls;
  };
  const row rows[] = {
      {"no adaptation iterations",
       [](advi_settings& s, velk_test::scale_model&) {
         s.adapt_iterations = 0;
       },
       "velk::variational::advi::adapt_eta: Number of adaptation iterations "
       "is 0, but must be positive!",
       {"names"}},
      {"zero tolerance",
       [](advi_settings& s, velk_test::scale_model&) { s.tol_rel_obj = 0; },
       "velk::variational::advi::stochastic_gradient_ascent: Relative "
       "objective function tolerance is 0, but must be positive!",
       adapted},
      {"no iterations",
       [](advi_settings& s, velk_test::scale_model&) { s.max_iterations = 0; },
       "velk::variational::advi::stochastic_gradient_ascent: Maximum "
       "iterations is 0, but must be positive!",
       adapted},
      // The given step size reaches the ascent only without adaptation.
      {"negative step size, not adapted",
       [](advi_settings& s, velk_test::scale_model&) {
         s.adapt_engaged = false;
         s.eta = -1;
       },
       "velk::variational::advi::stochastic_gradient_ascent: Eta stepsize is "
       "-1, but must be positive!",
       {"names"}},
      {"write_array fails at the mean",
       [](advi_settings&, velk_test::scale_model& m) {
         m.write_array_hook = [](int) {
           throw std::runtime_error("write_array failed");
         };
       },
       "write_array failed", adapted},
      {"write_array fails at the third draw",
       [](advi_settings&, velk_test::scale_model& m) {
         m.write_array_hook = [](int call) {
           if (call == 4) throw std::runtime_error("write_array failed");
         };
       },
       "write_array failed", with(adapted, 3)},
      {"log density fails at the first draw",
       [](advi_settings&, velk_test::scale_model& m) {
         m.write_array_hook = [&m](int call) {
           if (call == 1) m.reject_double = true;
         };
       },
       "scale_model: rejected", with(adapted, 1)},
  };
  for (const row& c : rows) {
    for (family f : both) {
      SCOPED_TRACE(std::string(c.what) + " " + name_of(f));
      velk_test::scale_model model;
      advi_settings s;
      s.output_samples = 10;
      c.setup(s, model);
      advi_run r;
      run_service(f, model, s, r);
      EXPECT_EQ(r.code, 70);
      EXPECT_EQ(r.log.messages.back(), std::string("error: ") + c.message);
      EXPECT_EQ(count_level(r, "error"), 1u);
      EXPECT_EQ(r.output.calls, c.output_calls);
      ASSERT_FALSE(r.diagnostic.calls.empty());
      EXPECT_EQ(r.diagnostic.calls[0], "text: iter,time_in_seconds,ELBO");
      EXPECT_EQ(r.init.rows.size(), 1u);
    }
  }
}

// The counts of the ADVI object are refused by exception, after the header
// and before the trace; only the first bad count is named.
TEST(AdviService, NonPositiveCountsLeaveTheService) {
  struct row {
    void (*setup)(advi_settings&);
    const char* message;
  };
  const row rows[] = {
      {[](advi_settings& s) {
         s.grad_samples = 0;
         s.output_samples = 0;
       },
       "velk::variational::advi: Number of Monte Carlo samples for gradients "
       "is 0, but must be positive!"},
      {[](advi_settings& s) { s.elbo_samples = -3; },
       "velk::variational::advi: Number of Monte Carlo samples for ELBO is "
       "-3, but must be positive!"},
      {[](advi_settings& s) { s.eval_elbo = 0; },
       "velk::variational::advi: Evaluate ELBO at every eval_elbo iteration "
       "is 0, but must be positive!"},
      {[](advi_settings& s) { s.output_samples = 0; },
       "velk::variational::advi: Number of posterior samples for output is "
       "0, but must be positive!"},
  };
  for (const row& c : rows) {
    for (family f : both) {
      SCOPED_TRACE(std::string(c.message) + " " + name_of(f));
      auto target = small_gaussian();
      advi_settings s;
      c.setup(s);
      advi_run r;
      try {
        run_service(f, target, s, r);
        ADD_FAILURE() << "no exception";
      } catch (const std::domain_error& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
      EXPECT_EQ(r.output.calls, std::vector<std::string>{"names"});
      EXPECT_TRUE(r.diagnostic.calls.empty());
      EXPECT_EQ(count_level(r, "error"), 0u);
    }
  }
}

}  // namespace
