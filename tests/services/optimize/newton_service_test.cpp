// The Newton optimize service: its golden transcript and rows, the
// iteration limit, the initial evaluation's messages, and the failures
// that leave it as exceptions, among them a start it cannot step from.

#include <services/message_log.hpp>
#include <services/optimize/optimize_harness.hpp>
#include <services/optimize/rosenbrock_model.hpp>
#include <services/util/scripted_model.hpp>
#include <velk/callbacks/stream_writer.hpp>
#include <velk/io/array_var_context.hpp>
#include <velk/model/log_prob_grad.hpp>
#include <velk/services/optimize/newton.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::model::model_base;
using velk::services::optimize::newton;
using velk_test::message_log;
using velk_test::rosenbrock_model;
using velk_test::row_writer;
using velk_test::scripted_interrupt;
using velk_test::scripted_start;
using velk_test::scripted_model;

const std::vector<int> no_ints;

velk::io::array_var_context classic_start() {
  return velk::io::array_var_context({"x", "s"}, {-1.2, 1.0}, {{}, {}});
}

using run = velk_test::service_run;

template <bool jacobian = false>
int optimize(model_base& model, const velk::io::var_context& init, run& r,
             int num_iterations = 2000, bool save_iterations = false) {
  return newton<model_base, jacobian>(model, init, 1234, 1, 2.0,
                                      num_iterations, save_iterations,
                                      r.interrupt, r.log, r.inits, r.output);
}

std::vector<std::string> iteration_lines(const message_log& log) {
  std::vector<std::string> lines;
  for (const std::string& m : log.messages)
    if (m.rfind("info: Iteration ", 0) == 0) lines.push_back(m);
  return lines;
}

// The first iteration compares the start's log density with its constant
// (-3) against the step's without, so it improves by 22.5534 although the
// density rises by 19.5534. The run ends when a step gains at most 1e-8;
// log densities wider than ten characters overflow their field.
TEST(NewtonService, GoldenTranscriptAndRowsOnRosenbrock) {
  rosenbrock_model model;
  const auto init = classic_start();
  message_log log;
  std::stringstream csv, inits;
  velk::callbacks::stream_writer output(csv), init_writer(inits);
  velk::callbacks::interrupt interrupt;
  EXPECT_EQ(0, (newton<model_base, false>(model, init, 1234, 1, 2.0, 2000,
                                          true, interrupt, log, init_writer,
                                          output)));
  const std::vector<std::string> expected = {
      "info: ",
      "info: Initial log joint probability = -27.2",
      "info: Iteration  1. Log joint probability =   -4.64658. Improved by "
      "22.5534.",
      "info: Iteration  2. Log joint probability =    -3.9806. Improved by "
      "0.665978.",
      "info: Iteration  3. Log joint probability =   -3.26748. Improved by "
      "0.713119.",
      "info: Iteration  4. Log joint probability =   -2.70908. Improved by "
      "0.558398.",
      "info: Iteration  5. Log joint probability =   -2.20998. Improved by "
      "0.499101.",
      "info: Iteration  6. Log joint probability =   -1.72443. Improved by "
      "0.48555.",
      "info: Iteration  7. Log joint probability =   -1.56641. Improved by "
      "0.158024.",
      "info: Iteration  8. Log joint probability =   -0.75124. Improved by "
      "0.815166.",
      "info: Iteration  9. Log joint probability =  -0.665988. Improved by "
      "0.0852515.",
      "info: Iteration 10. Log joint probability =  -0.431118. Improved by "
      "0.23487.",
      "info: Iteration 11. Log joint probability =  -0.131724. Improved by "
      "0.299394.",
      "info: Iteration 12. Log joint probability = -0.0679497. Improved by "
      "0.063774.",
      "info: Iteration 13. Log joint probability = -0.0194507. Improved by "
      "0.048499.",
      "info: Iteration 14. Log joint probability = -0.00780148. Improved by "
      "0.0116492.",
      "info: Iteration 15. Log joint probability = -0.00109831. Improved by "
      "0.00670317.",
      "info: Iteration 16. Log joint probability = -8.03915e-05. Improved by "
      "0.00101792.",
      "info: Iteration 17. Log joint probability = -1.08124e-07. Improved by "
      "8.02834e-05.",
      "info: Iteration 18. Log joint probability = -1.18601e-12. Improved by "
      "1.08123e-07.",
      "info: Iteration 19. Log joint probability = -9.80797e-24. Improved by "
      "1.18601e-12.",
  };
  EXPECT_EQ(expected, log.messages);
  // The start and the 18 iterates before the last, then the last once.
  EXPECT_EQ(
      "lp__,x,s,draw\n"
      "-27.2,-1.2,1,0.0169652\n"
      "-4.64658,-1.12853,1.30762,0.5516\n"
      "-3.9806,-0.85693,0.807295,0.108402\n"
      "-3.26748,-0.780653,0.640524,0.920579\n"
      "-2.70908,-0.524296,0.336983,0.534421\n"
      "-2.20998,-0.434462,0.227783,0.419195\n"
      "-1.72443,-0.21305,0.0956834,0.50845\n"
      "-1.56641,-0.22042,0.0763304,0.774974\n"
      "-0.75124,0.133459,0.0159502,0.211178\n"
      "-0.665988,0.196749,0.0531245,0.0471711\n"
      "-0.431118,0.521793,0.317261,0.272866\n"
      "-0.131724,0.713796,0.487186,0.0147465\n"
      "-0.0679497,0.790149,0.639799,0.128563\n"
      "-0.0194507,0.860535,0.740484,0.779247\n"
      "-0.00780148,0.930769,0.871817,0.450773\n"
      "-0.00109831,0.967306,0.936222,0.361047\n"
      "-8.03915e-05,0.996863,0.994577,0.48557\n"
      "-1.08124e-07,0.999671,0.999342,0.849804\n"
      "-1.18601e-12,1,1,0.030468\n"
      "-9.80797e-24,1,1,0.857714\n",
      csv.str());
  EXPECT_EQ("-1.2,0\n", inits.str());
}

// Rows and "Iteration" lines by the limit: without save_iterations one
// row, with it the start and each iterate; no iteration at all for a limit
// of 0 or less, the row then holding the start with its initial lp.
TEST(NewtonService, RowsAndIterationsByTheLimit) {
  struct row {
    int num_iterations;
    bool save_iterations;
    std::size_t rows;
    std::size_t iterations;
  };
  for (const row& c : {
           row{0, false, 1, 0},
           row{0, true, 1, 0},
           row{-3, true, 1, 0},
           row{1, false, 1, 1},
           row{1, true, 2, 1},
           row{4, false, 1, 4},
           row{4, true, 5, 4},
       }) {
    SCOPED_TRACE(std::to_string(c.num_iterations) +
                 (c.save_iterations ? " saved" : ""));
    rosenbrock_model model;
    run r;
    EXPECT_EQ(0, optimize(model, classic_start(), r, c.num_iterations,
                          c.save_iterations));
    ASSERT_EQ(1u, r.output.headers.size());
    EXPECT_EQ((std::vector<std::string>{"lp__", "x", "s", "draw"}),
              r.output.headers[0]);
    ASSERT_EQ(c.rows, r.output.rows.size());
    EXPECT_EQ(c.iterations, iteration_lines(r.log).size());
    EXPECT_EQ(static_cast<int>(c.iterations), r.interrupt.calls);
    if (c.num_iterations <= 0) {
      EXPECT_DOUBLE_EQ(-27.2, r.output.rows[0][0]);
      EXPECT_EQ(-1.2, r.output.rows[0][1]);
    }
    // Every row after the start holds the log density of its point,
    // constants dropped.
    for (std::size_t k = c.num_iterations > 0 && c.save_iterations ? 1 : 0;
         k < r.output.rows.size() && c.num_iterations > 0; ++k) {
      std::vector<double> u =
          velk_test::unconstrained_of(model, r.output.rows[k]);
      std::vector<double> g;
      const double lp =
          velk::model::log_prob_grad<true, false>(model, u, no_ints, g);
      EXPECT_NEAR(lp, r.output.rows[k][0], 1e-12) << "row " << k;
    }
  }
}

// The model's text of the initial evaluation precedes the initial line;
// without text an empty line stands there.
TEST(NewtonService, InitialEvaluationTextPrecedesTheInitialLine) {
  rosenbrock_model model;
  model.print_text = "evaluating\n";
  run r;
  EXPECT_EQ(0, optimize(model, classic_start(), r, 1));
  std::size_t k = 0;
  while (k < r.log.messages.size() &&
         r.log.messages[k].rfind("info: Initial log joint", 0) != 0)
    ++k;
  ASSERT_GT(k, 0u);
  ASSERT_LT(k, r.log.messages.size());
  EXPECT_EQ("info: evaluating\n", r.log.messages[k - 1]);
}

// A domain error at the start's density with constants is reported as a
// rejected proposal and the run goes on at -inf; the step's gradient
// evaluation of the same point fails again, and that error leaves.
TEST(NewtonService, InitialDomainErrorThenFailingStepLeavesAsException) {
  scripted_model model;
  model.lp = [](const std::vector<double>& x, bool, bool jacobian) {
    if (jacobian) throw std::domain_error("scripted: no Jacobian here");
    return -0.5 * (x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  };
  run r;
  try {
    optimize<true>(model, scripted_start(), r);
    FAIL() << "expected std::domain_error";
  } catch (const std::domain_error& e) {
    EXPECT_STREQ("scripted: no Jacobian here", e.what());
  }
  const std::vector<std::string> expected = {
      "info: ",
      "info: Informational Message: The current proposal is about to be "
      "rejected because of the following issue:",
      "info: scripted: no Jacobian here",
      "info: If this warning occurs sporadically, such as for highly "
      "constrained variable types like covariance matrices, then the sampler "
      "is fine,",
      "info: but if this warning occurs often then your model may be either "
      "severely ill-conditioned or misspecified.",
      "info: Initial log joint probability = -inf",
  };
  EXPECT_EQ(expected, r.log.messages);
  EXPECT_EQ(1u, r.output.headers.size());
  EXPECT_TRUE(r.output.rows.empty());
}

// A start whose density without constants is not above -1e100 (or is NaN)
// gives no measure for a step: the step raises, and the error leaves the
// service before any row is written, instead of a made-up point being
// written as the result.
TEST(NewtonService, StartBelowTheFloorLeavesAsRuntimeError) {
  struct row {
    double propto_lp;
    const char* message;
  };
  for (const row& c : {
           row{-1e200,
               "velk::optimization::damped_newton_step: log density at the "
               "current point is -1e+200, but must be above -1e+100; no "
               "Newton step can be taken"},
           row{-std::numeric_limits<double>::infinity(),
               "velk::optimization::damped_newton_step: log density at the "
               "current point is -inf, but must be above -1e+100; no Newton "
               "step can be taken"},
           row{std::numeric_limits<double>::quiet_NaN(),
               "velk::optimization::damped_newton_step: log density at the "
               "current point is nan, but must be above -1e+100; no Newton "
               "step can be taken"},
       }) {
    SCOPED_TRACE(c.propto_lp);
    scripted_model model;
    const double propto_lp = c.propto_lp;
    model.lp = [propto_lp](const std::vector<double>&, bool propto, bool) {
      return propto ? propto_lp : -4.0;
    };
    run r;
    try {
      optimize(model, scripted_start(), r);
      FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(c.message, std::string(e.what()));
    }
    EXPECT_EQ("info: Initial log joint probability = -4",
              r.log.messages.back());
    EXPECT_TRUE(iteration_lines(r.log).empty());
    EXPECT_EQ(1u, r.output.headers.size());
    EXPECT_TRUE(r.output.rows.empty());
  }
}

// Every trial away from the start evaluates to NaN: none is accepted, the
// point stays, and the second step, gaining nothing, ends the run.
TEST(NewtonService, NanTrialsAreNeverAccepted) {
  scripted_model model;
  model.lp = [](const std::vector<double>& x, bool propto, bool) {
    const bool at_start = x == std::vector<double>{1, 2, 3};
    const double lp = at_start ? -7.0 : std::nan("");
    return propto ? lp : lp - 1;
  };
  run r;
  EXPECT_EQ(0, optimize(model, scripted_start(), r));
  EXPECT_EQ((std::vector<std::string>{
                "info: Iteration  1. Log joint probability =         -7. "
                "Improved by 1.",
                "info: Iteration  2. Log joint probability =         -7. "
                "Improved by 0."}),
            iteration_lines(r.log));
  ASSERT_EQ(1u, r.output.rows.size());
  EXPECT_EQ((std::vector<double>{-7, 1, 2, 3}), r.output.rows[0]);
}

// No handler in the loop: what the interrupt or write_array raises leaves
// the service, after the rows already written.
TEST(NewtonService, LaterFailuresLeaveAsExceptions) {
  {
    rosenbrock_model model;
    run r;
    r.interrupt.on_call = [](int call) {
      if (call == 2) throw std::runtime_error("interrupted");
    };
    EXPECT_THROW(optimize(model, classic_start(), r, 2000, true),
                 std::runtime_error);
    EXPECT_EQ(1u, iteration_lines(r.log).size());
    EXPECT_EQ(2u, r.output.rows.size());
  }
  {
    rosenbrock_model model;
    model.write_array_fail_at = 1;
    run r;
    EXPECT_THROW(optimize(model, classic_start(), r), std::domain_error);
    EXPECT_EQ(1u, r.output.headers.size());
    EXPECT_TRUE(r.output.rows.empty());
  }
}

// With the Jacobian the steps climb the density with the term log s and
// stop at one of its stationary points, not at (1, 1).
TEST(NewtonService, JacobianSwitchSelectsTheDensity) {
  rosenbrock_model model;
  run r;
  EXPECT_EQ(0, optimize<true>(model, classic_start(), r));
  ASSERT_EQ(1u, r.output.rows.size());
  std::vector<double> u = velk_test::unconstrained_of(model, r.output.rows[0]);
  std::vector<double> g;
  const double lp = velk::model::log_prob_grad<true, true>(model, u, no_ints, g);
  EXPECT_NEAR(lp, r.output.rows[0][0], 1e-12);
  EXPECT_LT(std::hypot(g[0], g[1]), 1e-6);
  EXPECT_GT(std::fabs(r.output.rows[0][1] - 1.0), 0.1);
}

}  // namespace
