// The optimize services on the compiled korvex model.
//
// The korvex density has no interior mode: with two or more subjects a
// group scale collapsing to zero (subjects at the group mean) makes it
// unbounded, and with one subject and the Jacobian it is bounded but its
// supremum lies at a zero scale. The fixture below is the latter: one
// subject, 20 trials, the Jacobian on. There a run ends normally with
// every direction stationary except the one that separates phi from its
// group mean phi_mu, which stiffens as phi_sd shrinks (its curvature is
// 1 / phi_sd^2); the direction that moves them together is stationary.

#include <models/korvex/korvex_model.hpp>
#include <services/message_log.hpp>
#include <services/optimize/optimize_harness.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/json/json_data.hpp>
#include <velk/model/log_prob_grad.hpp>
#include <velk/services/optimize/newton.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvex_model_namespace::korvex_model;
using velk::model::model_base;
using velk_test::message_log;
using velk_test::quasi_newton;
using velk_test::row_writer;

korvex_model one_subject() {
  std::stringstream in(R"({
    "nSubjects": 1, "nTrials": 20, "nConditions": 1,
    "choice": [[[1, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 3, 4, 4, 4, 3, 4, 4, 1]]],
    "reward": [[[32, 33, 69, 58, 64, 57, 82, 70, 73, 73, 63, 67, 42, 70, 67,
                 72, 41, 67, 58, 46]]]
  })");
  velk::json::json_data data(in);
  return korvex_model(data);
}

enum class method { lbfgs, bfgs, newton };

struct method_case {
  method m;
  const char* name;
  // Bound on every gradient entry but the stiff pair, and on their sum:
  // the start's gradient norm is 150 to 320 for these seeds; L-BFGS stops
  // on the relative-gradient test with the least precise point, Newton's
  // exact curvature goes furthest.
  double tolerance;
};

TEST(KorvexOptimize, RunsEndStationaryOnOneSubjectWithTheJacobian) {
  for (const method_case& c : {
           method_case{method::lbfgs, "lbfgs", 3e-2},
           method_case{method::bfgs, "bfgs", 1e-3},
           method_case{method::newton, "newton", 1e-6},
       }) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      korvex_model model = one_subject();
      const velk::io::empty_var_context nothing;
      message_log log;
      row_writer output, inits;
      velk::callbacks::interrupt interrupt;
      velk_test::quasi_newton_settings s;
      s.seed = seed;
      const int code =
          c.m == method::newton
              ? velk::services::optimize::newton<model_base, true>(
                    model, nothing, s.seed, s.chain, s.init_radius,
                    s.num_iterations, false, interrupt, log, inits, output)
              : velk_test::run_quasi_newton<true>(
                    c.m == method::lbfgs ? quasi_newton::lbfgs
                                         : quasi_newton::bfgs,
                    model, nothing, s, interrupt, log, inits, output);
      ASSERT_EQ(0, code);
      if (c.m == method::newton) {
        // Ended by a step that gained at most 1e-8, not by the limit.
        int iterations = 0;
        for (const std::string& line : log.messages)
          if (line.rfind("info: Iteration ", 0) == 0) ++iterations;
        EXPECT_LT(iterations, s.num_iterations);
      } else {
        EXPECT_EQ(0u, log.messages.back().rfind("info:   Convergence detected: ", 0))
            << log.messages.back();
      }

      // The CSV layout: lp__, then every constrained value with the
      // generated quantities.
      std::vector<std::string> names;
      model.constrained_param_names(names, true, true);
      names.insert(names.begin(), "lp__");
      ASSERT_EQ(1u, output.headers.size());
      EXPECT_EQ(names, output.headers[0]);
      ASSERT_EQ(1u, output.rows.size());
      ASSERT_EQ(names.size(), output.rows[0].size());

      // The written point, unconstrained again, carries the written lp__
      // and is stationary for the density with the Jacobian.
      std::vector<double> u = velk_test::unconstrained_of(model, output.rows[0]);
      std::vector<double> g;
      const std::vector<int> no_ints;
      const double lp =
          velk::model::log_prob_grad<true, true>(model, u, no_ints, g);
      EXPECT_NEAR(lp, output.rows[0][0], 1e-9 * std::fabs(lp));
      std::vector<std::string> coordinates;
      model.unconstrained_param_names(coordinates, false, false);
      ASSERT_EQ((std::vector<std::string>{"beta_mu.1", "phi_mu.1", "beta_sd.1",
                                          "phi_sd.1", "beta.1.1", "phi.1.1"}),
                coordinates);
      for (std::size_t k : {0u, 2u, 3u, 4u})
        EXPECT_LT(std::fabs(g[k]), c.tolerance) << coordinates[k];
      EXPECT_LT(std::fabs(g[1] + g[5]), c.tolerance) << "phi_mu + phi";
    }
  }
}

}  // namespace
