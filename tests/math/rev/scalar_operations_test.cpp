/*
 * Checks the scalar operations on var: values, reverse rules and the nodes they record. One table
 * of operations with hand-derived partials drives three tests, which compare the adjoints with the
 * table, with central differences, and with a scaled result. The remaining tests look closer, at
 * shortcuts that return the operand's own node, at node types, at rules guarded at zero and at
 * bit-exact rounding order. The tape is shared, so the table tests clear it with recover_memory
 * before each row and then build fresh operands.
 */
#include <velk/math/rev.hpp>

#include "tape_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using velk::math::var;
using velk_test::tape_state;
using velk_test::tape_test;

using scalar_op = std::function<var(const var&, const var&)>;
using double_op = std::function<double(double, double)>;

// One binary or unary operation at a point, with its hand-derived value and
// partial derivatives. Unary rows ignore b (db = 0).
struct op_case {
  const char* label;
  // f records on the tape, while g repeats the formula on doubles and needs no tape.
  scalar_op f;
  double_op g;  // the same function on doubles, for finite differences
  double a, b;
  double value, da, db;
  std::size_t nodes;  // recorded entries on chain_stack
};

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

std::vector<op_case> op_cases() {
  namespace vm = velk::math;
  // The rows with a constant on the left of a minus use b and ignore a, so there da is 0. As
  // examples, 6 / 3 has the partials 1/3 and -6/9 = -2/3, and pow -3 at 2 has -3 * 2^-4 = -3/16.
  // The exponent 0 gives the constant 1 but still records one entry.
  return {
      {"var + var", [](const var& a, const var& b) { return a + b; },
       [](double a, double b) { return a + b; }, 1.5, -4.0, -2.5, 1, 1, 1},
      {"var + double", [](const var& a, const var&) { return a + 2.25; },
       [](double a, double) { return a + 2.25; }, 1.5, 0, 3.75, 1, 0, 1},
      {"double + var", [](const var& a, const var&) { return 2.25 + a; },
       [](double a, double) { return 2.25 + a; }, 1.5, 0, 3.75, 1, 0, 1},
      {"var - var", [](const var& a, const var& b) { return a - b; },
       [](double a, double b) { return a - b; }, 1.5, -4.0, 5.5, 1, -1, 1},
      {"double - var", [](const var&, const var& b) { return 3.0 - b; },
       [](double, double b) { return 3.0 - b; }, 0, 0.5, 2.5, 0, -1, 1},
      {"int - var", [](const var&, const var& b) { return 1 - b; },
       [](double, double b) { return 1 - b; }, 0, 0.25, 0.75, 0, -1, 1},
      {"var * var", [](const var& a, const var& b) { return a * b; },
       [](double a, double b) { return a * b; }, 1.5, -4.0, -6.0, -4.0, 1.5, 1},
      {"var * double", [](const var& a, const var&) { return a * -3.0; },
       [](double a, double) { return a * -3.0; }, 1.5, 0, -4.5, -3.0, 0, 1},
      {"double * var", [](const var& a, const var&) { return 0.5 * a; },
       [](double a, double) { return 0.5 * a; }, 1.5, 0, 0.75, 0.5, 0, 1},
      {"var / var", [](const var& a, const var& b) { return a / b; },
       [](double a, double b) { return a / b; }, 6.0, 3.0, 2.0, 1.0 / 3.0, -2.0 / 3.0, 1},
      {"sqrt", [](const var& a, const var&) { return vm::sqrt(a); },
       [](double a, double) { return std::sqrt(a); }, 4.0, 0, 2.0, 0.25, 0, 1},
      {"square", [](const var& a, const var&) { return vm::square(a); },
       [](double a, double) { return a * a; }, -3.0, 0, 9.0, -6.0, 0, 1},
      {"inv", [](const var& a, const var&) { return vm::inv(a); },
       [](double a, double) { return 1 / a; }, 2.0, 0, 0.5, -0.25, 0, 1},
      {"inv_square", [](const var& a, const var&) { return vm::inv_square(a); },
       [](double a, double) { return 1 / (a * a); }, 2.0, 0, 0.25, -0.25, 0, 1},
      {"pow 3", [](const var& a, const var&) { return vm::pow(a, 3); },
       [](double a, double) { return a * a * a; }, 2.0, 0, 8.0, 12.0, 0, 1},
      {"pow -3", [](const var& a, const var&) { return vm::pow(a, -3); },
       [](double a, double) { return 1 / (a * a * a); }, 2.0, 0, 0.125, -3.0 / 16.0, 0, 1},
      {"pow 2", [](const var& a, const var&) { return vm::pow(a, 2); },
       [](double a, double) { return a * a; }, -3.0, 0, 9.0, -6.0, 0, 1},
      {"pow -2", [](const var& a, const var&) { return vm::pow(a, -2); },
       [](double a, double) { return 1 / (a * a); }, 2.0, 0, 0.25, -0.25, 0, 1},
      {"pow -1", [](const var& a, const var&) { return vm::pow(a, -1); },
       [](double a, double) { return 1 / a; }, 2.0, 0, 0.5, -0.25, 0, 1},
      {"pow 0", [](const var& a, const var&) { return vm::pow(a, 0); },
       [](double, double) { return 1.0; }, 2.0, 0, 1.0, 0, 0, 1},
  };
}

class scalar_operations : public tape_test {};

TEST_F(scalar_operations, value_and_adjoints_match_hand_derived_table) {
  for (const op_case& c : op_cases()) {
    SCOPED_TRACE(c.label);
    velk::math::recover_memory();
    var a(c.a), b(c.b);
    // Read after a and b exist, so the difference below counts what the operation itself adds.
    const std::size_t before = velk::math::tape().chain_stack.size();
    var r = c.f(a, b);
    EXPECT_EQ(velk::math::tape().chain_stack.size() - before, c.nodes);
    EXPECT_DOUBLE_EQ(r.val(), c.value);
    velk::math::reverse_sweep(r);
    EXPECT_DOUBLE_EQ(a.adj(), c.da);
    // An operand the row ignores must keep the adjoint 0, which the table gives as its partial.
    EXPECT_DOUBLE_EQ(b.adj(), c.db);
  }
}

TEST_F(scalar_operations, adjoints_match_central_differences) {
  for (const op_case& c : op_cases()) {
    SCOPED_TRACE(c.label);
    velk::math::recover_memory();
    var a(c.a), b(c.b);
    velk::math::reverse_sweep(c.f(a, b));
    // A fixed step is enough, as the table's points are all of moderate size and none lies within
    // h of a singularity.
    const double h = 1e-6;
    // For an ignored operand both calls return the same double, so the difference is exactly 0.
    const double fd_a = (c.g(c.a + h, c.b) - c.g(c.a - h, c.b)) / (2 * h);
    const double fd_b = (c.g(c.a, c.b + h) - c.g(c.a, c.b - h)) / (2 * h);
    EXPECT_NEAR(a.adj(), fd_a, 1e-6 * (1 + std::fabs(fd_a)));
    EXPECT_NEAR(b.adj(), fd_b, 1e-6 * (1 + std::fabs(fd_b)));
  }
}

// The rule multiplies by the result's adjoint, whatever it is.
TEST_F(scalar_operations, rules_scale_with_the_result_adjoint) {
  for (const op_case& c : op_cases()) {
    SCOPED_TRACE(c.label);
    velk::math::recover_memory();
    var a(c.a), b(c.b);
    var r = c.f(a, b);
    // Makes the adjoint of r equal to 3 when its rule runs; for sqrt at 4 the operand then gets
    // 0.75. The factor must not be 1.0, which would return r's own node and test nothing new.
    var r3 = r * 3.0;
    velk::math::reverse_sweep(r3);
    EXPECT_DOUBLE_EQ(a.adj(), 3.0 * c.da);
    EXPECT_DOUBLE_EQ(b.adj(), 3.0 * c.db);
  }
}

TEST_F(scalar_operations, shortcuts_return_the_operand_node_and_record_nothing) {
  var x(2.5);
  const tape_state before = tape_state::now();
  var plus_zero = x + 0.0;
  var zero_plus = 0.0 + x;
  var times_one = x * 1.0;
  var one_times = 1.0 * x;
  var pow_one = velk::math::pow(x, 1);
  // Both stacks are unchanged, so a shortcut allocates neither an operation nor a copy of the
  // operand.
  EXPECT_EQ(tape_state::now(), before);
  for (const var* r : {&plus_zero, &zero_plus, &times_one, &one_times, &pow_one})
    EXPECT_EQ(r->vi_, x.vi_);
  // The result is x itself, so the seed 1 lands directly on x and no rule has to run.
  velk::math::reverse_sweep(pow_one);
  EXPECT_EQ(x.adj(), 1.0);
}

// -0.0 compares equal to 0.0, so a test against zero takes both signs.
TEST_F(scalar_operations, negative_zero_also_takes_the_addition_shortcut) {
  var x(2.5);
  var r = x + -0.0;
  EXPECT_EQ(r.vi_, x.vi_);
}

TEST_F(scalar_operations, pow_uses_the_dedicated_square_and_inverse_nodes) {
  // Same node kind as the named function: the same reverse rule entry.
  var x(1.75);
  var p2 = velk::math::pow(x, 2), s = velk::math::square(x);
  var pm2 = velk::math::pow(x, -2), is = velk::math::inv_square(x);
  var pm1 = velk::math::pow(x, -1), iv = velk::math::inv(x);
  var p3 = velk::math::pow(x, 3);
  // typeid on the dereferenced pointer gives the dynamic type of the node, not the declared
  // pointer type.
  EXPECT_EQ(typeid(*p2.vi_), typeid(*s.vi_));
  EXPECT_EQ(typeid(*pm2.vi_), typeid(*is.vi_));
  EXPECT_EQ(typeid(*pm1.vi_), typeid(*iv.vi_));
  // The exponent 3 has no dedicated node and uses the general power rule, so its type has to
  // differ.
  EXPECT_NE(typeid(*p2.vi_), typeid(*p3.vi_));
  EXPECT_EQ(p2.val(), s.val());
  // Exact, which pins the value to one division by the product x * x and rules out a call to a
  // general power function that might round differently.
  EXPECT_EQ(pm2.val(), 1.0 / (1.75 * 1.75));
  EXPECT_EQ(pm1.val(), 1.0 / 1.75);
}

TEST_F(scalar_operations, products_use_the_multiply_nodes) {
  var a(2.0), b(3.0);
  var vv = a * b, vd = a * 4.0;
  EXPECT_NE(dynamic_cast<velk::math::internal::multiply_vv_vari*>(vv.vi_), nullptr);
  EXPECT_NE(dynamic_cast<velk::math::internal::multiply_vd_vari*>(vd.vi_), nullptr);
  auto* op = static_cast<velk::math::op_vv_vari*>(vv.vi_);
  // The node keeps its operands in source order, which fixes which side's value the rule
  // multiplies into which adjoint.
  EXPECT_EQ(op->avi_, a.vi_);
  EXPECT_EQ(op->bvi_, b.vi_);
  // A double on the left records the same node as on the right.
  var dv = 4.0 * a;
  auto* left = dynamic_cast<velk::math::internal::multiply_vd_vari*>(dv.vi_);
  // Stops here if the type is wrong, because left is dereferenced next.
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->avi_, a.vi_);
  EXPECT_EQ(left->bd_, 4.0);
}

struct guard_case {
  const char* label;
  std::function<var(const var&)> f;
  double x, value;
};

TEST_F(scalar_operations, guarded_rules_pass_nothing_at_zero) {
  // Without a guard the rules would divide by zero: sqrt by 2 * 0, and the power rule, g * x^n * n
  // / x, by x itself, giving 0 / 0 for the exponents 3 and 0. The guard leaves the adjoint at 0,
  // so no inf or nan reaches earlier nodes.
  const std::vector<guard_case> cases = {
      {"sqrt of 0", [](const var& x) { return velk::math::sqrt(x); }, 0.0, 0.0},
      {"pow 3 at 0", [](const var& x) { return velk::math::pow(x, 3); }, 0.0, 0.0},
      {"pow 0 at 0", [](const var& x) { return velk::math::pow(x, 0); }, 0.0, 1.0},
  };
  for (const guard_case& c : cases) {
    SCOPED_TRACE(c.label);
    velk::math::recover_memory();
    var x(c.x);
    var r = c.f(x);
    EXPECT_EQ(r.val(), c.value);
    velk::math::reverse_sweep(r);
    EXPECT_EQ(x.adj(), 0.0);
  }
}

TEST_F(scalar_operations, ieee_results_without_errors) {
  var zero(0.0), one(1.0), minus(-1.0);
  // Division by zero, a negative root and overflow follow IEEE arithmetic: they give inf or nan as
  // values and do not throw.
  EXPECT_EQ((one / zero).val(), inf);
  EXPECT_TRUE(std::isnan(velk::math::sqrt(minus).val()));
  EXPECT_TRUE(std::isnan((zero / zero).val()));
  var big(1e300);
  EXPECT_EQ((big * big).val(), inf);
}

TEST_F(scalar_operations, operand_used_twice_gets_both_contributions) {
  var x(3.0);
  var r = x * x + x;
  velk::math::reverse_sweep(r);
  // The product adds x twice, once for each operand, and the sum adds 1 more: 3 + 3 + 1 = 7. A
  // rule that assigned the adjoint where it should add would lose a part.
  EXPECT_EQ(x.adj(), 7.0);
}

TEST_F(scalar_operations, kalman_step_matches_central_differences) {
  // One update of a scalar Kalman filter, as the model runs it.
  auto step = [](auto v, auto m, double r, double s, double d) {
    using velk::math::sqrt;
    // With v = 2 and s = 4 the gain k is 1/3, the mean becomes 0.5 + 0.75 / 3 = 0.75 and the
    // variance (2/3) * 2 + 0.3, about 1.633. The result is about 2.028. The lambda is generic, so
    // the same lines run on var for the adjoints and on double for the differences.
    auto k = v / (v + s);
    auto m2 = m + k * (r - m);
    // 1 - k has an int on the left, so this line also needs the int - var form.
    auto v2 = (1 - k) * v + d;
    return sqrt(v2) + m2;
  };
  const double v0 = 2.0, m0 = 0.5;
  var v(v0), m(m0);
  var out = step(v, m, 1.25, 4.0, 0.3);
  EXPECT_DOUBLE_EQ(out.val(), step(v0, m0, 1.25, 4.0, 0.3));
  velk::math::reverse_sweep(out);
  const double h = 1e-6;
  EXPECT_NEAR(v.adj(), (step(v0 + h, m0, 1.25, 4.0, 0.3) - step(v0 - h, m0, 1.25, 4.0, 0.3)) / (2 * h), 1e-8);
  EXPECT_NEAR(m.adj(), (step(v0, m0 + h, 1.25, 4.0, 0.3) - step(v0, m0 - h, 1.25, 4.0, 0.3)) / (2 * h), 1e-8);
}

// Each rule run on its own with an awkward result adjoint g, compared bit
// for bit with the stated formula in its stated order.
TEST_F(scalar_operations, reverse_rules_follow_their_operation_order_exactly) {
  namespace vm = velk::math;
  // Values whose products and quotients have to be rounded, so that a changed order of operations
  // can show in the last bit.
  const double g = 0.7310585786300049, av = 1.3, bv = -0.37;
  struct rule_case {
    const char* label;
    std::function<var(const var&, const var&)> f;
    std::function<double(double)> da;  // of g
    std::function<double(double)> db;
  };
  // The cube is built as (a * a) * a, the grouping the expected inv_square rule divides by.
  const double s = av * av, t = (av * av) * av;
  const double p5 = std::pow(av, 5.0);
  // The expected adjoints keep the grouping of each rule, for instance g * p5 * 5 / a from left to
  // right. The form 0.0 - x stands for a subtraction from an adjoint that starts at 0.
  const std::vector<rule_case> cases = {
      {"a / b", [](const var& a, const var& b) { return a / b; },
       [&](double g) { return g / bv; }, [&](double g) { return 0.0 - (g * av) / (bv * bv); }},
      {"a * b", [](const var& a, const var& b) { return a * b; },
       [&](double g) { return bv * g; }, [&](double g) { return av * g; }},
      {"a * c", [](const var& a, const var&) { return a * 0.3; },
       [&](double g) { return g * 0.3; }, [](double) { return 0.0; }},
      {"sqrt", [](const var& a, const var&) { return vm::sqrt(a); },
       [&](double g) { return g / (2.0 * std::sqrt(av)); }, [](double) { return 0.0; }},
      {"square", [](const var& a, const var&) { return vm::square(a); },
       [&](double g) { return (2.0 * g) * av; }, [](double) { return 0.0; }},
      {"inv", [](const var& a, const var&) { return vm::inv(a); },
       [&](double g) { return 0.0 - g / s; }, [](double) { return 0.0; }},
      {"inv_square", [](const var& a, const var&) { return vm::inv_square(a); },
       [&](double g) { return 0.0 - (2.0 * g) / t; }, [](double) { return 0.0; }},
      {"pow 5", [](const var& a, const var&) { return vm::pow(a, 5); },
       [&](double g) { return g * p5 * 5 / av; }, [](double) { return 0.0; }},
  };
  for (const rule_case& c : cases) {
    SCOPED_TRACE(c.label);
    // New operands for each row start with adjoint 0. The tape is not cleared between rows, as no
    // sweep runs over it here.
    var a(av), b(bv);
    var r = c.f(a, b);
    r.adj() = g;
    // Calls just this node's rule with the seed g, so no other entry adds rounding of its own.
    r.vi_->chain();
    EXPECT_EQ(a.adj(), c.da(g));
    EXPECT_EQ(b.adj(), c.db(g));
  }
}

TEST_F(scalar_operations, compound_assignment_rebinds_to_the_new_node) {
  var x(2.0);
  var y = x;
  // y shares x's node until here. The assignment points y at a new node and leaves x at 2, so x
  // can still be read and differentiated.
  y += x;
  y += 1.0;
  EXPECT_DOUBLE_EQ(y.val(), 2.0 + 2.0 + 1.0);
  velk::math::reverse_sweep(y);
  // x enters once through the copy and once through the addition; the constant 1.0 adds nothing.
  EXPECT_DOUBLE_EQ(x.adj(), 2.0);
}

TEST_F(scalar_operations, double_forms_give_the_same_values) {
  namespace vm = velk::math;
  for (double x : {0.3, 1.75, -2.5}) {
    SCOPED_TRACE(x);
    var v(x);
    // Takes the absolute value because the root of -2.5 is nan, and nan does not compare equal to
    // itself.
    EXPECT_EQ(vm::sqrt(std::fabs(x)), vm::sqrt(var(std::fabs(x))).val());
    EXPECT_EQ(vm::square(x), vm::square(v).val());
    EXPECT_EQ(vm::inv(x), vm::inv(v).val());
    EXPECT_EQ(vm::inv_square(x), vm::inv_square(v).val());
    // Covers the exponents with a dedicated path, -2 to 2, and the general ones -3, 3 and 5. Both
    // forms have to agree to the last bit.
    for (int n : {-3, -2, -1, 0, 1, 2, 3, 5}) EXPECT_EQ(vm::pow(x, n), vm::pow(v, n).val()) << n;
  }
  EXPECT_TRUE(std::isnan(vm::sqrt(-1.0)));
  (void)nan;
}

}  // namespace
