/*
 * Checks the bound transforms on tape variables: their values against the double forms, their
 * gradients, the exact arithmetic of their reverse rules and how many nodes they record. The tests
 * share one global tape. A typical case creates inputs, applies a transform, sweeps back from the
 * result or from the accumulator and reads the input's adjoint. The tape is cleared after each
 * test, and also between sweeps within a test, so that one graph does not add to the adjoints of
 * the next.
 */
#include <velk/math/rev.hpp>
#include <velk/model/transform/deserializer.hpp>
#include <velk/model/transform/inv_logit.hpp>
#include <velk/model/transform/rev/lb_constrain.hpp>
#include <velk/model/transform/rev/lub_constrain.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using velk::math::lb_constrain;
using velk::math::lub_constrain;
using velk::math::tape;
using velk::math::var;

class TransformVar : public ::testing::Test {
 protected:
  // Runs also when a test ends early on a fatal assertion, so its nodes do not reach the next
  // test.
  void TearDown() override { velk::math::recover_memory(); }
  // Tests take this count before and after a call and look at the difference, so what is already
  // on the tape does not matter.
  std::size_t recorded() const { return tape().chain_stack.size(); }
};

TEST_F(TransformVar, ValuesEqualTheDoubleForms) {
  // -40 and -36.5 lie below the logistic's cut-off of about -36.04 and the others above it, so
  // both of its lower branches are compared.
  for (double x : {-40.0, -36.5, -2.0, 0.0, 1.5, 40.0}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(lb_constrain(var(x), 2).val(), lb_constrain(x, 2));
    EXPECT_EQ(lub_constrain(var(x), -1, 3).val(), lub_constrain(x, -1, 3));
    var lp_v(0.5);
    double lp_d = 0.5;
    EXPECT_EQ(lub_constrain(var(x), -1, 3, lp_v).val(),
              lub_constrain(x, -1, 3, lp_d));
    EXPECT_EQ(lp_v.val(), lp_d);
  }
}

TEST_F(TransformVar, LowerBoundGradientAndJacobianTerm) {
  var x(0.7);
  var lp(0.0);
  lb_constrain(x, 1, lp);
  EXPECT_DOUBLE_EQ(lp.val(), 0.7);
  // Sweep from the accumulator: d lp / dx = 1.
  velk::math::reverse_sweep(lp);
  EXPECT_DOUBLE_EQ(x.adj(), 1.0);
  // Clears the first graph so that the next sweep sees only its own nodes. x and lp belong to the
  // old graph, hence the new names below.
  velk::math::recover_memory();

  var x2(0.7);
  var y2 = lb_constrain(x2, 1);
  velk::math::reverse_sweep(y2);
  EXPECT_DOUBLE_EQ(x2.adj(), std::exp(0.7));
}

TEST_F(TransformVar, LowerBoundTermOfZeroAddsNoAccumulatorNode) {
  var x(0.0);
  var lp(3.0);
  velk::math::vari* before = lp.vi();
  const std::size_t nodes = recorded();
  // The term equals x, here 0, and adding 0 leaves lp pointing at the node it already had.
  lb_constrain(x, 0, lp);
  EXPECT_EQ(lp.vi(), before);
  EXPECT_EQ(recorded(), nodes + 1);  // the lower-bound node only
  // The rule still passes the accumulator's adjoint to x.
  velk::math::reverse_sweep(lp);
  // lp's node is older than the lower-bound node, so the sweep has to visit nodes recorded after
  // the one it starts from; otherwise x would receive nothing.
  EXPECT_EQ(x.adj(), 1.0);
}

TEST_F(TransformVar, TwoBoundsGradientIsDSOneMinusSAndOneMinusTwoS) {
  for (double x0 : {-3.0, -0.5, 0.0, 0.8, 4.0}) {
    SCOPED_TRACE(x0);
    const double d = 4.0;
    const double s = 1 / (1 + std::exp(-x0));
    {
      var x(x0);
      var lp(0.0);
      var y = lub_constrain(x, -1, 3, lp);
      velk::math::reverse_sweep(y);
      // y does not depend on lp, so the Jacobian term adds nothing here. At x0 = 0 the expected
      // value is 4 * 0.5 * 0.5 = 1.
      EXPECT_NEAR(x.adj(), d * s * (1 - s), 1e-15);
      velk::math::recover_memory();
    }
    {
      var x(x0);
      var lp(0.0);
      lub_constrain(x, -1, 3, lp);
      velk::math::reverse_sweep(lp);
      // The derivative of log s is 1 - s and that of log(1 - s) is -s, which sum to 1 - 2s; log d
      // is constant and drops out.
      EXPECT_NEAR(x.adj(), 1 - 2 * s, 1e-15);
      velk::math::recover_memory();
    }
  }
}

// Runs y's reverse rule alone with the given adjoints on y and on the
// accumulator node that the transform left in lp; returns what x receives.
template <typename Transform>
double rule_output(double x0, double y_adj, double lp_adj, Transform f) {
  var x(x0);
  var lp(0.25);
  var y = f(x, lp);
  y.adj() = y_adj;
  // Has to follow the call to f, which may point lp to a new node; set earlier, the adjoint would
  // stay on the old one.
  lp.adj() = lp_adj;
  y.vi()->chain();
  return x.adj();
}

TEST_F(TransformVar, ReverseRulesMultiplyInTheStatedOrder) {
  // At these points, between them, every other grouping or order of the
  // two-bounds product d * y.adj * s * (1 - s) differs in the last bit.
  struct row {
    const char* label;
    double x;
    double y_adj;
  };
  const std::vector<row> rows = {
      {"x -2.13, adjoint 0.37", -2.13, 0.37},
      {"x -1.1, adjoint 0.61", -1.1, 0.61},
      {"x 1.93, adjoint 0.83", 1.93, 0.83},
  };
  const int lb = -3;
  const int ub = 4;
  // The width ub - lb, 4 - (-3).
  const double d = 7.0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    const double a = r.y_adj;
    const double e = std::exp(r.x);
    const double s = velk::math::inv_logit(r.x);
    EXPECT_EQ(rule_output(r.x, a, 0.0,
                          [&](const var& x, var&) { return lb_constrain(x, lb); }),
              a * e);
    EXPECT_EQ(rule_output(r.x, a, 0.0,
                          [&](const var& x, var& lp) {
                            return lb_constrain(x, lb, lp);
                          }),
              a * e);
    // Evaluated from the left as ((d * a) * s) * (1 - s). Exact equality pins that order, so
    // regrouping the factors in the rule breaks this test.
    EXPECT_EQ(rule_output(r.x, a, 0.0,
                          [&](const var& x, var&) {
                            return lub_constrain(x, lb, ub);
                          }),
              d * a * s * (1 - s));
    // With lp's adjoint 0 the Jacobian share is 0, so the form with an accumulator must give the
    // same bits as the one without.
    EXPECT_EQ(rule_output(r.x, a, 0.0,
                          [&](const var& x, var& lp) {
                            return lub_constrain(x, lb, ub, lp);
                          }),
              d * a * s * (1 - s));
    // The log-Jacobian term's share: lp's adjoint for the lower bound,
    // (1 - 2s) times it for two bounds.
    EXPECT_EQ(rule_output(r.x, 0.0, a,
                          [&](const var& x, var& lp) {
                            return lb_constrain(x, lb, lp);
                          }),
              a);
    EXPECT_EQ(rule_output(r.x, 0.0, a,
                          [&](const var& x, var& lp) {
                            return lub_constrain(x, lb, ub, lp);
                          }),
              (1 - 2 * s) * a);
    velk::math::recover_memory();
  }
}

TEST_F(TransformVar, TwoBoundsTermOfZeroAddsNoAccumulatorNode) {
  // d = 4 at x = 0: log 4 + log(1/2) + log(1/2) is exactly 0.
  var x(0.0);
  var lp(3.0);
  velk::math::vari* before = lp.vi();
  const std::size_t nodes = recorded();
  const var y = lub_constrain(x, -1, 3, lp);
  // -1 + 4 * 0.5 = 1.
  EXPECT_EQ(y.val(), 1.0);
  EXPECT_EQ(lp.vi(), before);
  EXPECT_EQ(recorded(), nodes + 1);  // the two-bounds node only
}

TEST_F(TransformVar, ReadsMakeOneNodePerConstrainedElement) {
  std::vector<var> u = {var(0.1), var(-0.2), var(0.3), var(0.4), var(0.5)};
  const std::vector<int> no_ints;
  velk::io::deserializer<var> in(u, no_ints);
  var lp(0.0);
  const std::size_t start = recorded();
  const std::vector<var> plain = in.read<std::vector<var>>(1);
  EXPECT_EQ(recorded(), start);  // no node for an unbounded read
  // The unbounded read hands back the input's own node, so adjoints reach u directly.
  EXPECT_EQ(plain[0].vi(), u[0].vi());
  // With false no Jacobian term is added, which leaves one node for each of the two elements.
  in.read_constrain_lb<std::vector<var>, false>(0, lp, 2);
  EXPECT_EQ(recorded(), start + 2);
  in.read_constrain_lub<std::vector<var>, true>(0, 10, lp, 2);
  // The second node per element depends on a term other than 0. With width 10 the terms at 0.4 and
  // 0.5 are about 0.88 and 0.85, so both are recorded.
  EXPECT_EQ(recorded(), start + 2 + 2 * 2);  // value node and accumulator node
}

TEST_F(TransformVar, BadBoundsFailBeforeRecording) {
  // Taken before x and lp exist, so the final comparison also relies on a var made from a plain
  // number not entering the chain stack.
  const std::size_t start = recorded();
  var x(0.0);
  var lp(0.0);
  EXPECT_THROW(lub_constrain(x, 2, 2, lp), std::domain_error);
  EXPECT_EQ(recorded(), start);
}

}  // namespace
