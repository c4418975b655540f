/*
 * Checks vector operations on vars, both their values and the adjoints they send back, together
 * with their plain double versions. A typical test builds operands with make, runs one operation
 * and calls sweep_weighted, which gives each result element its own weight so that mixed-up
 * elements show in the adjoints. Rules run only at the sweep, so several tests change or discard
 * an operand in between to show that the rule kept what it needs. Operand adjoints are read
 * through handles that share the recorded nodes.
 */
#include <velk/math/rev.hpp>

#include "tape_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::math::arena_vector;
using velk::math::var;
using velk_test::tape_state;
using vector_v = Eigen::Matrix<var, Eigen::Dynamic, 1>;

const double inf = std::numeric_limits<double>::infinity();

// Each element gets a new passive node, so vectors from separate calls share none and their
// adjoints can be checked apart.
vector_v make(std::initializer_list<double> xs) {
  vector_v v(xs.size());
  Eigen::Index i = 0;
  for (double x : xs) v(i++) = var(x);
  return v;
}

// Gives result element i the adjoint w_i through a weighted sum, sweeps and
// returns nothing; operands' adjoints are then d(sum w_i r_i)/d operand.
void sweep_weighted(const arena_vector& r, const std::vector<double>& w) {
  // These sums are recorded after the operation under test, so the sweep runs them first and r's
  // adjoints are complete before the operation's rule reads them. w needs at least r.size()
  // entries, since the index is not checked.
  var total(0.0);
  for (Eigen::Index i = 0; i < r.size(); ++i) total = total + r(i) * w[i];
  velk::math::reverse_sweep(total);
}

class vector_operations : public velk_test::tape_test {};

TEST_F(vector_operations, scalar_times_kept_vector) {
  var c(2.0);
  vector_v v = make({1.0, -3.0, 0.5});
  const std::size_t chain = velk::math::tape().chain_stack.size();
  const std::size_t passive = velk::math::tape().passive_stack.size();
  arena_vector r = velk::math::multiply(c, v);
  EXPECT_EQ(velk::math::tape().chain_stack.size(), chain + 1);  // one rule
  // The three results are passive nodes without rules of their own; the single chain entry handles
  // the whole vector.
  EXPECT_EQ(velk::math::tape().passive_stack.size(), passive + 3);
  EXPECT_EQ(r(0).val(), 2.0);
  EXPECT_EQ(r(1).val(), -6.0);
  EXPECT_EQ(r(2).val(), 1.0);
  v.resize(0);  // the rule does not depend on the caller's vector
  sweep_weighted(r, {1.0, 2.0, 4.0});
  // dc = sum v_i w_i, accumulated in index order
  EXPECT_EQ(c.adj(), (1.0 * 1.0 + -3.0 * 2.0) + 0.5 * 4.0);
}

TEST_F(vector_operations, scalar_times_kept_vector_adjoints_reach_elements) {
  var c(2.0);
  vector_v v = make({1.0, -3.0});
  arena_vector r = velk::math::multiply(c, v);
  sweep_weighted(r, {1.0, 5.0});
  EXPECT_EQ(v(0).adj(), 2.0);
  EXPECT_EQ(v(1).adj(), 10.0);
  // The elements receive c * w, 2 * 1 and 2 * 5, while c collects 1 * 1 + -3 * 5 = -14.
  EXPECT_EQ(c.adj(), 1.0 - 15.0);
}

TEST_F(vector_operations, scalar_times_arena_vector_reads_its_array) {
  var c(-1.5);
  vector_v v = make({2.0, 4.0});
  arena_vector a(v);
  arena_vector r = velk::math::multiply(c, a);
  EXPECT_EQ(r(1).val(), -6.0);
  sweep_weighted(r, {1.0, 1.0});
  EXPECT_EQ(v(0).adj(), -1.5);
  EXPECT_EQ(v(1).adj(), -1.5);
  EXPECT_EQ(c.adj(), 6.0);
}

TEST_F(vector_operations, double_times_moved_vector_is_parked_not_copied) {
  vector_v v = make({1.0, 2.0, 3.0});
  // The move leaves v empty, so without these copied handles the nodes could not be reached for
  // the checks below.
  vector_v alias = v;  // same nodes, to read the adjoints afterwards
  const std::size_t heap = velk::math::tape().heap_object_stack.size();
  arena_vector r = velk::math::multiply(0.5, std::move(v));
  EXPECT_EQ(v.size(), 0);
  // The moved vector becomes one object on the tape's heap stack, where it lives until the tape is
  // recovered.
  EXPECT_EQ(velk::math::tape().heap_object_stack.size(), heap + 1);
  EXPECT_EQ(r(2).val(), 1.5);
  sweep_weighted(r, {1.0, 2.0, 3.0});
  EXPECT_EQ(alias(0).adj(), 0.5);
  EXPECT_EQ(alias(1).adj(), 1.0);
  EXPECT_EQ(alias(2).adj(), 1.5);
}

TEST_F(vector_operations, add_two_vectors) {
  vector_v a = make({1.0, 2.0});
  vector_v b = make({10.0, 20.0});
  arena_vector r = velk::math::add(a, b);
  EXPECT_EQ(r(0).val(), 11.0);
  EXPECT_EQ(r(1).val(), 22.0);
  sweep_weighted(r, {3.0, 7.0});
  // Addition passes a result's adjoint unchanged to both operands, so the weights 3 and 7 appear
  // in a and b alike.
  EXPECT_EQ(a(0).adj(), 3.0);
  EXPECT_EQ(b(0).adj(), 3.0);
  EXPECT_EQ(a(1).adj(), 7.0);
  EXPECT_EQ(b(1).adj(), 7.0);
}

// The model rebinds elements of its vectors after using them; the rule must
// keep the nodes it was recorded with.
TEST_F(vector_operations, add_keeps_its_operands_after_the_caller_rebinds_them) {
  vector_v a = make({1.0, 2.0});
  arena_vector av(a);
  vector_v b = make({10.0, 20.0});
  vector_v a_nodes = a;
  arena_vector r = velk::math::add(av, b);
  // This overwrites a handle in av's own array. Copying an arena_vector copies only the view, so a
  // rule that kept such a copy would now find the new node and give it the adjoint.
  av(0) = var(100.0);
  sweep_weighted(r, {1.0, 1.0});
  EXPECT_EQ(a_nodes(0).adj(), 1.0);
  EXPECT_EQ(av(0).adj(), 0.0);
}

TEST_F(vector_operations, add_of_mismatched_sizes_raises_and_records_nothing) {
  vector_v a = make({1.0, 2.0, 3.0, 4.0});
  vector_v b = make({1.0, 2.0, 3.0});
  const tape_state before = tape_state::now();
  try {
    velk::math::add(a, b);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "add: a (4, 1) and b (3, 1) must match in size");
  }
  // The sizes must be compared before anything is allocated or recorded, as even a moved arena
  // position would make the states differ.
  EXPECT_EQ(tape_state::now(), before);
}

TEST_F(vector_operations, add_arena_vector_and_double) {
  vector_v a = make({1.0, 2.0});
  arena_vector av(a);
  arena_vector r = velk::math::add(av, 0.25);
  EXPECT_EQ(r(1).val(), 2.25);
  sweep_weighted(r, {2.0, 3.0});
  // The added double has no node, so the weights 2 and 3 go to the vector's elements only.
  EXPECT_EQ(a(0).adj(), 2.0);
  EXPECT_EQ(a(1).adj(), 3.0);
}

TEST_F(vector_operations, sum_of_no_terms_is_a_passive_zero) {
  std::vector<var, velk::math::arena_allocator<var>> terms;
  const std::size_t chain = velk::math::tape().chain_stack.size();
  var s = velk::math::sum(terms);
  EXPECT_EQ(s.val(), 0.0);
  // Without terms there is nothing to propagate, so no rule is recorded, unlike log_sum_exp, which
  // records one even for an empty vector.
  EXPECT_EQ(velk::math::tape().chain_stack.size(), chain);
}

TEST_F(vector_operations, sum_copies_terms_so_the_buffer_can_be_reused) {
  std::vector<var, velk::math::arena_allocator<var>> terms;
  var a(1.0), b(2.0), c(4.0);
  terms.push_back(a);
  terms.push_back(b);
  var s = velk::math::sum(terms);
  // Replaces only the handle in the buffer. The recorded sum must still send its adjoint to a, and
  // c must stay at 0.
  terms[0] = c;  // reuse of the buffer
  EXPECT_EQ(s.val(), 3.0);
  velk::math::reverse_sweep(s);
  EXPECT_EQ(a.adj(), 1.0);
  EXPECT_EQ(b.adj(), 1.0);
  EXPECT_EQ(c.adj(), 0.0);
}

struct lse_case {
  const char* label;
  std::vector<double> x;
  // Expected result; an infinite one is compared exactly and a finite one with a tolerance.
  double value;
};

TEST_F(vector_operations, log_sum_exp_values) {
  const std::vector<lse_case> cases = {
      {"empty", {}, -inf},
      {"one element", {3.5}, 3.5},
      {"two minus infinities", {-inf, -inf}, -inf},
      {"plus infinity", {inf, 1.0}, inf},
      {"equal values", {2.0, 2.0, 2.0, 2.0}, 2.0 + std::log(4.0)},
      {"large values do not overflow", {1000.0, 1000.0}, 1000.0 + std::log(2.0)},
      {"mixed", {0.0, std::log(3.0)}, std::log(4.0)},
  };
  // The cases cover inputs where the plain formula breaks down: exp(1000) overflows a double, and
  // subtracting an infinite maximum from an equal element gives NaN.
  for (const lse_case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starts each case on an empty tape; otherwise the sweep at the end would also run the rules
    // left by earlier cases.
    velk::math::recover_memory();
    vector_v v(c.x.size());
    for (std::size_t i = 0; i < c.x.size(); ++i) v(i) = var(c.x[i]);
    arena_vector a(v);
    const std::size_t chain = velk::math::tape().chain_stack.size();
    var r = velk::math::log_sum_exp(a);
    EXPECT_EQ(velk::math::tape().chain_stack.size(), chain + 1);  // also when empty
    // Infinity minus infinity is NaN, so a distance check cannot accept an infinite result and
    // equality is needed.
    if (std::isinf(c.value)) {
      EXPECT_EQ(r.val(), c.value);
    } else {
      // The tolerance grows with the value, about 1e-9 for a result near 1000.
      EXPECT_NEAR(r.val(), c.value, 1e-12 * (1 + std::fabs(c.value)));
    }
    velk::math::reverse_sweep(r);  // the empty rule runs and does nothing
  }
}

TEST_F(vector_operations, log_sum_exp_adjoints_are_the_softmax) {
  vector_v v = make({0.5, -1.0, 2.0});
  arena_vector a(v);
  var r = velk::math::log_sum_exp(a);
  velk::math::reverse_sweep(r);
  // z is about 9.406, so the adjoints are roughly 0.175, 0.039 and 0.786 and add up to 1.
  const double z = std::exp(0.5) + std::exp(-1.0) + std::exp(2.0);
  EXPECT_DOUBLE_EQ(v(0).adj(), std::exp(0.5) / z);
  EXPECT_DOUBLE_EQ(v(1).adj(), std::exp(-1.0) / z);
  EXPECT_DOUBLE_EQ(v(2).adj(), std::exp(2.0) / z);
  EXPECT_NEAR(v(0).adj() + v(1).adj() + v(2).adj(), 1.0, 1e-15);
}

TEST_F(vector_operations, log_sum_exp_uses_values_taken_at_recording) {
  vector_v v = make({0.0, 0.0});
  arena_vector a(v);
  var r = velk::math::log_sum_exp(a);
  // The array a shares this node. If the rule read values during the sweep, exp(50) would dominate
  // and the adjoint would be close to 1 instead of 0.5.
  v(0).vi_->value = 50.0;  // changing a node afterwards changes nothing
  velk::math::reverse_sweep(r);
  EXPECT_DOUBLE_EQ(v(0).adj(), 0.5);
}

TEST_F(vector_operations, log_sum_exp_of_nan_is_nan) {
  // Comparisons with NaN are false, so a search for the maximum can lose it; it is tried ahead of
  // a normal number and as the only element.
  vector_v v = make({std::numeric_limits<double>::quiet_NaN(), 1.0});
  arena_vector a(v);
  EXPECT_TRUE(std::isnan(velk::math::log_sum_exp(a).val()));
  vector_v w = make({std::numeric_limits<double>::quiet_NaN()});
  arena_vector b(w);
  EXPECT_TRUE(std::isnan(velk::math::log_sum_exp(b).val()));
}

TEST(double_functions, log_sum_exp_of_two_doubles) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    const char* label;
    double a, b, expected;
  };
  const std::vector<row> rows = {
      {"(0, 0)", 0.0, 0.0, std::log(2.0)},
      {"(+inf, +inf)", inf, inf, inf},
      {"(-inf, 3)", -inf, 3.0, 3.0},
      {"(-inf, -inf)", -inf, -inf, -inf},
      {"a larger", 2.0, 1.0, 2.0 + std::log1p(std::exp(-1.0))},
      {"b larger", 1.0, 2.0, 2.0 + std::log1p(std::exp(-1.0))},
      {"large", 1000.0, 999.0, 1000.0 + std::log1p(std::exp(-1.0))},
      {"(+inf, 1)", inf, 1.0, inf},
  };
  // Exact equality works because the expected values follow the stable form, the larger argument
  // plus log1p(exp(smaller - larger)). For two equal infinities that difference is NaN, so those
  // rows need their own handling.
  for (const row& r : rows) EXPECT_EQ(velk::math::log_sum_exp(r.a, r.b), r.expected) << r.label;
  EXPECT_TRUE(std::isnan(velk::math::log_sum_exp(-inf, nan)));
  EXPECT_TRUE(std::isnan(velk::math::log_sum_exp(nan, 1.0)));
  // NaN is tested in both positions and beside -inf, since a shortcut for one argument could
  // otherwise hide it in the other.
  EXPECT_TRUE(std::isnan(velk::math::log_sum_exp(1.0, nan)));
}

TEST(double_functions, rep_vector_and_add) {
  Eigen::VectorXd r = velk::math::rep_vector(2.5, 4);
  ASSERT_EQ(r.size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r(i), 2.5);
  Eigen::VectorXd x(3);
  x << 1.0, 2.0, 3.0;
  // The first argument is an Eigen expression, not a stored vector. The values 2, 4 and 6 plus 0.5
  // are exact in binary, so the vectors can be compared with equality.
  Eigen::VectorXd y = velk::math::add(x * 2.0, 0.5);
  EXPECT_EQ(y, (Eigen::VectorXd(3) << 2.5, 4.5, 6.5).finished());
}

}  // namespace
