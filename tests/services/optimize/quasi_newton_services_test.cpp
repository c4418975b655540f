// The L-BFGS and BFGS optimize services: golden console transcripts and
// output rows, the progress schedule, the density and engine they use, and
// every way a run ends with its result code.

#include <services/message_log.hpp>
#include <services/optimize/optimize_harness.hpp>
#include <services/optimize/rosenbrock_model.hpp>
#include <services/util/scripted_model.hpp>
#include <velk/callbacks/stream_writer.hpp>
#include <velk/io/array_var_context.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/model/log_prob_grad.hpp>
#include <velk/services/util/initialize.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <boost/random/uniform_01.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk_test::message_log;
using velk_test::quasi_newton;
using velk_test::quasi_newton_settings;
using velk_test::rosenbrock_model;
using velk_test::row_writer;
using velk_test::run_quasi_newton;
using velk_test::scripted_interrupt;

const std::vector<int> no_ints;

const char* const header_line =
    "info:     Iter      log prob        ||dx||      ||grad||       alpha"
    "      alpha0  # evals  Notes ";

// Rosenbrock's classic start, x = -1.2 and s = 1 (u = 0).
velk::io::array_var_context classic_start(double s = 1.0) {
  return velk::io::array_var_context({"x", "s"}, {-1.2, s}, {{}, {}});
}

using run = velk_test::service_run;

template <bool jacobian = false>
int optimize(quasi_newton algorithm, velk::model::model_base& model,
             const velk::io::var_context& init, const quasi_newton_settings& s,
             run& r) {
  return run_quasi_newton<jacobian>(algorithm, model, init, s, r.interrupt,
                                    r.log, r.inits, r.output);
}

// The messages after "Initial log joint probability", for tests about the
// table and the closing lines.
std::vector<std::string> after_initial_line(const message_log& log) {
  for (std::size_t k = 0; k < log.messages.size(); ++k)
    if (log.messages[k].rfind("info: Initial log joint probability", 0) == 0)
      return {log.messages.begin() + k + 1, log.messages.end()};
  return {};
}

bool is_progress_line(const std::string& m) {
  return m.size() > 14 && m.compare(0, 6, "info: ") == 0 &&
         m.find_first_not_of(' ', 6) >= 7 &&
         std::isdigit(static_cast<unsigned char>(m[13]));
}

// The iteration number and evaluation count of a progress line.
int column(const std::string& line, int k) {
  std::istringstream in(line.substr(6));
  std::string field;
  for (int i = 0; i <= k; ++i) in >> field;
  return std::stoi(field);
}

// Whole transcripts and output files from the classic start: the table
// on each algorithm's refresh schedule, the initial values to the init
// writer, the final row; with save_iterations the start row first and a
// run ended by the iteration limit, a normal end.
TEST(QuasiNewtonServices, GoldenTranscriptsAndRowsOnRosenbrock) {
  struct golden {
    const char* name;
    quasi_newton algorithm;
    int refresh;
    int num_iterations;
    bool save_iterations;
    std::vector<std::string> messages;
    std::string csv;
  };
  const std::vector<golden> cases = {
      {"lbfgs to convergence", quasi_newton::lbfgs, 5, 2000, false,
       {
           "info: Initial log joint probability = -24.2",
           header_line,
           "info:        4       -3.8716      0.181007       11.4288         "
           "100           1        7   ",
           header_line,
           "info:        9      -2.06861      0.529419       3.38247         "
           "  1           1       12   ",
           header_line,
           "info:       14     -0.675179    0.00917706      0.103271         "
           "  1           1       20   ",
           header_line,
           "info:       19     -0.334646      0.235751       2.56912      "
           "0.9382     0.09382       30   ",
           header_line,
           "info:       24    -0.0287439      0.213047       2.68735      "
           "0.5689           1       40   ",
           header_line,
           "info:       29  -6.65592e-05     0.0327951      0.265798         "
           "  1           1       46   ",
           header_line,
           "info:       32   -7.7812e-10   0.000228936    0.00122058      "
           "0.9377      0.9377       49   ",
           "info: Optimization terminated normally: ",
           "info:   Convergence detected: relative gradient magnitude is "
           "below tolerance",
       },
       "lp__,x,s,draw\n-7.7812e-10,1.00001,1.00001,0.0169652\n"},
      {"bfgs to convergence", quasi_newton::bfgs, 10, 2000, false,
       {
           "info: Initial log joint probability = -24.2",
           header_line,
           "info:        9      -2.14408      0.419849       3.84195         "
           "  1           1       12   ",
           header_line,
           "info:       19    -0.0618813      0.040279       2.97178      "
           "0.4869      0.4869       39   ",
           header_line,
           "info:       29  -8.12892e-13   0.000167472   2.17339e-06         "
           "  1           1       51   ",
           "info: Optimization terminated normally: ",
           "info:   Convergence detected: relative gradient magnitude is "
           "below tolerance",
       },
       "lp__,x,s,draw\n-8.12892e-13,0.999999,0.999998,0.0169652\n"},
      {"lbfgs every iterate up to the limit", quasi_newton::lbfgs, 1, 3, true,
       {
           "info: Initial log joint probability = -24.2",
           header_line,
           "info:        1      -5.44938      0.232868       51.9235       "
           "0.001       0.001        2   ",
           header_line,
           "info:        2      -4.17063     0.0407647       10.4754      "
           "0.9653      0.9653        3   ",
           header_line,
           "info:        3      -4.11716     0.0102886        1.9192         "
           "  1           1        4   ",
           "info: Optimization terminated normally: ",
           "info:   Maximum number of iterations hit, may not be at an optima",
       },
       "lp__,x,s,draw\n"
       "-24.2,-1.2,1,0.0169652\n"
       "-5.44938,-0.9844,1.09199,0.5516\n"
       "-4.17063,-1.01986,1.07024,0.108402\n"
       "-4.11716,-1.02794,1.06346,0.920579\n"},
  };
  for (const golden& c : cases) {
    SCOPED_TRACE(c.name);
    rosenbrock_model model;
    message_log log;
    std::stringstream csv, inits;
    velk::callbacks::stream_writer output(csv), init_writer(inits);
    velk::callbacks::interrupt interrupt;
    quasi_newton_settings s;
    s.refresh = c.refresh;
    s.num_iterations = c.num_iterations;
    s.save_iterations = c.save_iterations;
    EXPECT_EQ(0, run_quasi_newton(c.algorithm, model, classic_start(), s,
                                  interrupt, log, init_writer, output));
    EXPECT_EQ(c.messages, log.messages);
    EXPECT_EQ(c.csv, csv.str());
    EXPECT_EQ("-1.2,0\n", inits.str());
  }
}

// Seven steps ended by the iteration limit: "H" is a header, a number the
// progress line after that step. A header comes before the first step and
// before each step that is a multiple of refresh; a line after each step k
// with k + 1 a multiple of refresh, and after the last.
TEST(QuasiNewtonServices, ProgressScheduleByRefresh) {
  struct row {
    int refresh;
    const char* schedule;
  };
  for (quasi_newton algorithm : {quasi_newton::lbfgs, quasi_newton::bfgs}) {
    for (const row& c : {
             row{1, "H 1 H 2 H 3 H 4 H 5 H 6 H 7"},
             row{2, "H 1 H 3 H 5 H 7"},
             row{3, "H 2 H 5 H 7"},
             row{5, "H 4 H 7"},
             row{7, "H 6 H 7"},
             row{8, "H 7"},
             row{100, "H 7"},
             row{0, ""},
             row{-1, ""},
         }) {
      SCOPED_TRACE(std::string(name_of(algorithm)) + " refresh " +
                   std::to_string(c.refresh));
      rosenbrock_model model;
      run r;
      quasi_newton_settings s;
      s.refresh = c.refresh;
      s.num_iterations = 7;
      ASSERT_EQ(0, optimize(algorithm, model, classic_start(), s, r));
      std::vector<std::string> rest = after_initial_line(r.log);
      ASSERT_GE(rest.size(), 2u);
      EXPECT_EQ("info: Optimization terminated normally: ", rest[rest.size() - 2]);
      EXPECT_EQ("info:   Maximum number of iterations hit, may not be at an "
                "optima",
                rest.back());
      std::string schedule;
      for (std::size_t k = 0; k + 2 < rest.size(); ++k) {
        if (!schedule.empty()) schedule += " ";
        if (rest[k] == header_line)
          schedule += "H";
        else if (is_progress_line(rest[k]))
          schedule += std::to_string(column(rest[k], 0));
        else
          schedule += "?" + rest[k];
      }
      EXPECT_EQ(c.schedule, schedule);
      EXPECT_EQ(7, r.interrupt.calls);
    }
  }
}

// Each row's lp__ is the log density (constants dropped, no Jacobian) of
// its own point; the first is the start.
TEST(QuasiNewtonServices, RowsOfTheStartAndEveryStepOrOfTheFinalPoint) {
  for (quasi_newton algorithm : {quasi_newton::lbfgs, quasi_newton::bfgs}) {
    for (int steps : {1, 4}) {
      for (bool save : {false, true}) {
        SCOPED_TRACE(std::string(name_of(algorithm)) + " steps " +
                     std::to_string(steps) + (save ? " saved" : ""));
        rosenbrock_model model;
        run r;
        quasi_newton_settings s;
        s.num_iterations = steps;
        s.save_iterations = save;
        ASSERT_EQ(0, optimize(algorithm, model, classic_start(), s, r));
        ASSERT_EQ(1u, r.output.headers.size());
        EXPECT_EQ((std::vector<std::string>{"lp__", "x", "s", "draw"}),
                  r.output.headers[0]);
        ASSERT_EQ(save ? steps + 1u : 1u, r.output.rows.size());
        EXPECT_EQ(0, r.output.other_calls);
        if (save) {
          EXPECT_DOUBLE_EQ(-24.2, r.output.rows[0][0]);
          EXPECT_EQ(-1.2, r.output.rows[0][1]);
          EXPECT_EQ(1.0, r.output.rows[0][2]);
        }
        for (const std::vector<double>& row : r.output.rows) {
          ASSERT_EQ(4u, row.size());
          std::vector<double> u = velk_test::unconstrained_of(model, row);
          std::vector<double> g;
          const double lp =
              velk::model::log_prob_grad<true, false>(model, u, no_ints, g);
          EXPECT_NEAR(lp, row[0], 1e-12 * (1 + std::fabs(row[0])));
        }
      }
    }
  }
}

// The jacobian switch picks the density the minimizer works on: the
// initial line and the final point follow it. Both end at a stationary
// point of their own density.
TEST(QuasiNewtonServices, JacobianSwitchSelectsTheDensity) {
  for (quasi_newton algorithm : {quasi_newton::lbfgs, quasi_newton::bfgs}) {
    for (bool jacobian : {false, true}) {
      SCOPED_TRACE(std::string(name_of(algorithm)) +
                   (jacobian ? " jacobian" : ""));
      rosenbrock_model model;
      run r;
      const auto init = classic_start(2.0);
      const int code =
          jacobian ? optimize<true>(algorithm, model, init, {}, r)
                   : optimize<false>(algorithm, model, init, {}, r);
      ASSERT_EQ(0, code);
      std::vector<double> u0{-1.2, std::log(2.0)};
      std::vector<double> g;
      const double lp0 =
          jacobian ? velk::model::log_prob_grad<true, true>(model, u0, no_ints, g)
                   : velk::model::log_prob_grad<true, false>(model, u0, no_ints, g);
      std::stringstream initial;
      initial << "info: Initial log joint probability = " << lp0;
      EXPECT_EQ(initial.str(), r.log.messages.at(0));

      ASSERT_EQ(1u, r.output.rows.size());
      const std::vector<double>& row = r.output.rows[0];
      std::vector<double> u = velk_test::unconstrained_of(model, row);
      const double lp =
          jacobian ? velk::model::log_prob_grad<true, true>(model, u, no_ints, g)
                   : velk::model::log_prob_grad<true, false>(model, u, no_ints, g);
      EXPECT_NEAR(lp, row[0], 1e-12);
      // The relative-gradient test stops at g'Hg below 1e7 eps |f|; at the
      // Rosenbrock floor the gradient is then below 1e-2.
      EXPECT_LT(std::hypot(g[0], g[1]), 1e-2);
      if (jacobian) {
        // With the term log s the stationary points solve s = x / (x - 1)
        // and s - x^2 = 1 / (200 s); from x = -1.2 the run reaches the one
        // near x = -0.602, s = 0.376.
        EXPECT_NEAR(-0.602088, row[1], 1e-3);
        EXPECT_NEAR(0.375815, row[2], 1e-3);
      } else {
        EXPECT_NEAR(1.0, row[1], 1e-3);
        EXPECT_NEAR(1.0, row[2], 1e-3);
      }
    }
  }
}

// The engine of (seed, chain) draws the initial values and then serves
// write_array: the row's draw is the engine's next number.
TEST(QuasiNewtonServices, ChainEngineDrawsTheStartAndServesTheRows) {
  for (quasi_newton algorithm : {quasi_newton::lbfgs, quasi_newton::bfgs}) {
    for (unsigned chain : {1u, 2u}) {
      SCOPED_TRACE(std::string(name_of(algorithm)) + " chain " +
                   std::to_string(chain));
      rosenbrock_model model;
      const velk::io::empty_var_context nothing;
      run r;
      quasi_newton_settings s;
      s.seed = 987;
      s.chain = chain;
      s.init_radius = 1.5;
      ASSERT_EQ(0, optimize(algorithm, model, nothing, s, r));

      boost::random::mixmax rng =
          velk::services::util::make_chain_rng(987, chain);
      message_log quiet;
      row_writer expected_inits;
      const std::vector<double> start = velk::services::util::initialize<false>(
          model, nothing, rng, 1.5, false, quiet, expected_inits);
      ASSERT_EQ(1u, r.inits.rows.size());
      EXPECT_EQ(start, r.inits.rows[0]);
      ASSERT_EQ(1u, r.output.rows.size());
      EXPECT_EQ(boost::random::uniform_01<double>()(rng), r.output.rows[0][3]);
    }
  }
}

// A start that passes the initial-value check but that the minimizer's
// objective (constants dropped, with the Jacobian) cannot evaluate: the
// minimizer's error leaves the service before anything is written.
TEST(QuasiNewtonServices, StartTheObjectiveRejectsLeavesAsRuntimeError) {
  for (quasi_newton algorithm : {quasi_newton::lbfgs, quasi_newton::bfgs}) {
    SCOPED_TRACE(name_of(algorithm));
    velk_test::scripted_model model;
    model.lp = [](const std::vector<double>&, bool propto, bool jacobian) {
      if (jacobian && propto) throw std::domain_error("scripted: rejected");
      return -1.0;
    };
    const auto start = velk_test::scripted_start();
    run r;
    try {
      optimize<true>(algorithm, model, start, {}, r);
      FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ("Error evaluating initial BFGS point.", e.what());
    }
    EXPECT_TRUE(r.output.headers.empty());
    EXPECT_TRUE(r.output.rows.empty());
    EXPECT_EQ(1u, r.inits.rows.size());
  }
}

// An exception in the iteration loop ends the run with 70: its message is
// the last line, and neither a final row nor a closing message follows.
TEST(QuasiNewtonServices, ExceptionInTheLoopReturns70WithoutFinalRow) {
  struct row {
    const char* name;
    bool save_iterations;
    std::size_t rows;  // written before the failure
    const char* message;
  };
  for (quasi_newton algorithm : {quasi_newton::lbfgs, quasi_newton::bfgs}) {
    for (const row& c : {
             row{"interrupt", false, 0, "interrupted"},
             row{"interrupt", true, 3, "interrupted"},
             row{"model", false, 0, "rosenbrock_model: scripted runtime error"},
             row{"write_array", true, 2,
                 "rosenbrock_model: scripted write_array error"},
         }) {
      SCOPED_TRACE(std::string(name_of(algorithm)) + " " + c.name +
                   (c.save_iterations ? " saved" : ""));
      rosenbrock_model model;
      run r;
      const std::string source = c.name;
      if (source == "interrupt")
        r.interrupt.on_call = [](int call) {
          if (call == 3) throw std::runtime_error("interrupted");
        };
      if (source == "model") model.runtime_error_at = 6;
      if (source == "write_array") model.write_array_fail_at = 3;
      quasi_newton_settings s;
      s.save_iterations = c.save_iterations;
      EXPECT_EQ(70, optimize(algorithm, model, classic_start(), s, r));
      EXPECT_EQ(1u, r.output.headers.size());
      EXPECT_EQ(c.rows, r.output.rows.size());
      ASSERT_FALSE(r.log.messages.empty());
      EXPECT_EQ(std::string("error: ") + c.message, r.log.messages.back());
      for (const std::string& m : r.log.messages)
        EXPECT_EQ(std::string::npos, m.find("Optimization terminated")) << m;
    }
  }
}

// write_array failing on the final row: the model's text, then the error,
// and 70 without a closing message.
TEST(QuasiNewtonServices, FinalRowFailureLogsTheTextAndReturns70) {
  for (quasi_newton algorithm : {quasi_newton::lbfgs, quasi_newton::bfgs}) {
    SCOPED_TRACE(name_of(algorithm));
    rosenbrock_model model;
    model.write_array_fail_at = 1;
    model.write_array_text = "writing the row\n";
    run r;
    EXPECT_EQ(70, optimize(algorithm, model, classic_start(), {}, r));
    EXPECT_EQ(1u, r.output.headers.size());
    EXPECT_TRUE(r.output.rows.empty());
    const std::vector<std::string> tail(r.log.messages.end() - 2,
                                        r.log.messages.end());
    EXPECT_EQ((std::vector<std::string>{
                  "info: writing the row\n",
                  "error: rosenbrock_model: scripted write_array error"}),
              tail);
  }
}

// The start row written with save_iterations: bfgs ends the run with 70,
// lbfgs lets the exception out.
TEST(QuasiNewtonServices, StartRowFailureEndsBfgsWith70AndEscapesLbfgs) {
  quasi_newton_settings s;
  s.save_iterations = true;
  {
    rosenbrock_model model;
    model.write_array_fail_at = 1;
    run r;
    EXPECT_EQ(70, optimize(quasi_newton::bfgs, model, classic_start(), s, r));
    EXPECT_TRUE(r.output.rows.empty());
    EXPECT_EQ("error: rosenbrock_model: scripted write_array error",
              r.log.messages.back());
    EXPECT_EQ(0, r.interrupt.calls);
  }
  {
    rosenbrock_model model;
    model.write_array_fail_at = 1;
    run r;
    EXPECT_THROW(optimize(quasi_newton::lbfgs, model, classic_start(), s, r),
                 std::domain_error);
    EXPECT_TRUE(r.output.rows.empty());
    EXPECT_EQ(0, r.interrupt.calls);
  }
}

// From the second step on every evaluation fails: the search and its retry
// from steepest descent fail, the run ends in error with the last accepted
// point written.
TEST(QuasiNewtonServices, LineSearchFailureReturns70AndWritesTheLastPoint) {
  for (quasi_newton algorithm : {quasi_newton::lbfgs, quasi_newton::bfgs}) {
    SCOPED_TRACE(name_of(algorithm));
    rosenbrock_model model;
    run r;
    r.interrupt.on_call = [&model](int call) {
      if (call == 2) model.fail_next = 1000;
    };
    quasi_newton_settings s;
    s.refresh = 1;
    EXPECT_EQ(70, optimize(algorithm, model, classic_start(), s, r));
    const std::vector<std::string> rest = after_initial_line(r.log);
    ASSERT_EQ(7u, rest.size());
    EXPECT_EQ(header_line, rest[0]);
    EXPECT_EQ(1, column(rest[1], 0));
    EXPECT_EQ(header_line, rest[2]);
    EXPECT_EQ(2, column(rest[3], 0));
    EXPECT_EQ("LS failed, Hessian reset ",
              rest[3].substr(rest[3].size() - 25));
    EXPECT_EQ("error: Optimization terminated with error: ", rest[5]);
    EXPECT_EQ("error:   Line search failed to achieve a sufficient decrease, "
              "no more progress can be made",
              rest[6]);
    // The point of step 1, as its progress line shows it.
    ASSERT_EQ(1u, r.output.rows.size());
    std::stringstream lp;
    lp << r.output.rows[0][0];
    EXPECT_NE(std::string::npos, rest[1].find(" " + lp.str() + " "));
  }
}

// A search that fails on the second step and succeeds after the Hessian
// reset leaves a note: its line is printed off the schedule, followed by
// the objective's messages of that step.
TEST(QuasiNewtonServices, StepWithANoteGetsALineAndItsMessagesFollow) {
  for (quasi_newton algorithm : {quasi_newton::lbfgs, quasi_newton::bfgs}) {
    SCOPED_TRACE(name_of(algorithm));
    rosenbrock_model model;
    run r;
    // Eleven failures in a row end the first search of step 2.
    r.interrupt.on_call = [&model](int call) {
      if (call == 2) model.fail_next = 11;
    };
    EXPECT_EQ(0, optimize(algorithm, model, classic_start(), {}, r));
    const std::vector<std::string> rest = after_initial_line(r.log);
    ASSERT_GE(rest.size(), 6u);
    EXPECT_EQ(header_line, rest[0]);
    EXPECT_EQ(2, column(rest[1], 0));
    EXPECT_EQ("LS failed, Hessian reset ",
              rest[1].substr(rest[1].size() - 25));
    std::string failures;
    for (int k = 0; k < 11; ++k)
      failures += "rosenbrock_model: scripted domain error\n";
    EXPECT_EQ("info: " + failures, rest[2]);
    EXPECT_TRUE(is_progress_line(rest[3])) << rest[3];
    EXPECT_EQ("info: Optimization terminated normally: ", rest[4]);
  }
}

// Text the model prints while the minimizer evaluates it comes after the
// progress line of the step that caused it; none is lost or repeated, the
// start point's evaluation going with the first step.
TEST(QuasiNewtonServices, ModelTextFollowsTheLineOfItsStep) {
  for (quasi_newton algorithm : {quasi_newton::lbfgs, quasi_newton::bfgs}) {
    SCOPED_TRACE(name_of(algorithm));
    rosenbrock_model model;
    model.print_text = "p\n";
    run r;
    quasi_newton_settings s;
    s.refresh = 1;
    s.num_iterations = 6;
    EXPECT_EQ(0, optimize(algorithm, model, classic_start(), s, r));
    const std::vector<std::string> rest = after_initial_line(r.log);
    int previous_evaluations = 0;
    int steps = 0;
    for (std::size_t k = 0; k + 1 < rest.size(); ++k) {
      if (!is_progress_line(rest[k])) continue;
      ++steps;
      const int evaluations = column(rest[k], 7);
      std::string text;
      for (int e = previous_evaluations; e < evaluations; ++e) text += "p\n";
      EXPECT_EQ("info: " + text, rest[k + 1]) << "step " << steps;
      previous_evaluations = evaluations;
    }
    EXPECT_EQ(6, steps);
  }
}

// A model without parameters: the first step has nothing to move and
// stops on the objective's change.
TEST(QuasiNewtonServices, ModelWithoutParametersEndsAfterOneStep) {
  for (quasi_newton algorithm : {quasi_newton::lbfgs, quasi_newton::bfgs}) {
    SCOPED_TRACE(name_of(algorithm));
    velk_test::scripted_model model(false);
    model.lp = [](const std::vector<double>&, bool, bool) { return -2.5; };
    const velk::io::empty_var_context nothing;
    run r;
    EXPECT_EQ(0, optimize(algorithm, model, nothing, {}, r));
    ASSERT_EQ(1u, r.output.headers.size());
    EXPECT_EQ(std::vector<std::string>{"lp__"}, r.output.headers[0]);
    ASSERT_EQ(1u, r.output.rows.size());
    EXPECT_EQ(std::vector<double>{-2.5}, r.output.rows[0]);
    EXPECT_EQ("info:   Convergence detected: absolute change in objective "
              "function was below tolerance",
              r.log.messages.back());
    EXPECT_EQ(1, r.interrupt.calls);
  }
}

}  // namespace
