/*
 * Checks the gradient call that takes a logger, comparing it with log_prob_grad and with values
 * worked out by hand. The remaining tests cover its side effects: the autodiff tape must end as it
 * began, even inside another computation, printed text must reach the logger once, and a throwing
 * model must leave the outputs alone.
 */
#include "function_model.hpp"
#include "recording_callbacks.hpp"
#include "toy_model.hpp"

#include <velk/math/rev.hpp>
#include <velk/model/gradient.hpp>
#include <velk/model/log_prob_grad.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::math::tape;
using velk_test::density;
using velk_test::function_model;
using velk_test::recording_logger;

TEST(ModelGradient, EqualsLogProbGradWithConstantsDroppedAndJacobian) {
  const toy_model_namespace::toy_model model({0.5, -1.0, 2.0});
  Eigen::VectorXd x(6);
  x << 0.3, -0.4, 0.2, -1.1, 0.7, 1.9;
  recording_logger logger;
  double f = 0;
  Eigen::VectorXd grad;
  velk::model::gradient(model, x, f, grad, logger);
  Eigen::VectorXd expected_grad;
  const double expected_f =
      velk::model::log_prob_grad<true, true>(model, x, expected_grad);
  // Compared exactly, without a tolerance, so both routes must yield identical results.
  EXPECT_EQ(f, expected_f);
  EXPECT_EQ(grad, expected_grad);
  EXPECT_TRUE(logger.info_messages.empty());
}

TEST(ModelGradient, LeavesAnOuterComputationAsItWas) {
  const function_model model(2, density::quadratic);
  velk::math::var outer = velk::math::var(3.0) * velk::math::var(4.0);
  // The call under test now runs on top of live nodes in a nested region, so it may release only
  // what it adds itself.
  velk::math::start_nested();
  velk::math::var inner = outer * 2.0;
  const std::size_t chain = tape().chain_stack.size();
  const std::size_t passive = tape().passive_stack.size();
  recording_logger logger;
  double f = 0;
  Eigen::VectorXd grad;
  velk::model::gradient(model, Eigen::Vector2d(1.0, 2.0), f, grad, logger);
  EXPECT_EQ(f, -2.5);
  EXPECT_EQ(grad, Eigen::Vector2d(-1.0, -2.0));
  EXPECT_EQ(tape().chain_stack.size(), chain);
  EXPECT_EQ(tape().passive_stack.size(), passive);
  // inner is outer * 2, so the sweep gives outer an adjoint of 2, provided the call left these
  // nodes and their adjoints intact.
  velk::math::reverse_sweep(inner);
  EXPECT_EQ(outer.adj(), 2.0);
  // Released from the inside out: first the nested region opened above, then the rest of the tape.
  velk::math::recover_memory_nested();
  velk::math::recover_memory();
}

TEST(ModelGradient, PrintedTextGoesToInfoOnceAlsoWhenTheModelThrows) {
  {
    const function_model model(1, density::quadratic, "step 1\n");
    recording_logger logger;
    double f = 0;
    Eigen::VectorXd grad;
    velk::model::gradient(model, Eigen::VectorXd::Ones(1), f, grad, logger);
    // Exactly one message is expected, with its newline kept.
    EXPECT_EQ(logger.info_messages, std::vector<std::string>{"step 1\n"});
    EXPECT_EQ(logger.from_stream, std::vector<bool>{true});
  }
  {
    const function_model model(1, density::throws, "before the throw");
    recording_logger logger;
    // The old value 7 and a gradient of length 3 for a one-parameter model make any write or
    // resize before the throw visible.
    double f = 7;
    Eigen::VectorXd grad = Eigen::VectorXd::Constant(3, 8.0);
    try {
      velk::model::gradient(model, Eigen::VectorXd::Ones(1), f, grad, logger);
      FAIL() << "no exception";
    } catch (const std::domain_error& e) {
      EXPECT_STREQ(e.what(), "boom");
    }
    EXPECT_EQ(logger.info_messages,
              std::vector<std::string>{"before the throw"});
    EXPECT_EQ(f, 7);
    EXPECT_EQ(grad, Eigen::VectorXd::Constant(3, 8.0));
    EXPECT_TRUE(tape().chain_stack.empty());
    // A nested region left open by the exception would show up here.
    EXPECT_TRUE(velk::math::empty_nested());
  }
}

}  // namespace
