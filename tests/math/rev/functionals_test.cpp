/*
 * Checks gradient, which evaluates a function on var inputs and sweeps once, and
 * finite_diff_hessian_auto, which builds second derivatives from gradients at shifted points. The
 * small functors below supply known derivatives, a log of the points visited, or a failure half
 * way. Besides the numbers, the tests fix how both treat the shared tape: work is done in a nested
 * scope that is closed again on return and on an exception, so entries recorded earlier stay in
 * place and are not run.
 */
#include <velk/math/rev.hpp>

#include "tape_helpers.hpp"

#include <gtest/gtest.h>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::math::var;
using velk_test::tape_state;
using vector_d = Eigen::VectorXd;
using vector_v = Eigen::Matrix<var, Eigen::Dynamic, 1>;
namespace vm = velk::math;

vector_d vec(std::initializer_list<double> xs) {
  vector_d v(xs.size());
  Eigen::Index i = 0;
  for (double x : xs) v(i++) = x;
  return v;
}

// f(x) = x0^2 x1 + 3 x1 + sqrt(x2) ; grad = (2 x0 x1, x0^2 + 3, 1/(2 sqrt x2))
struct polynomial {
  var operator()(const vector_v& x) const {
    return vm::square(x(0)) * x(1) + x(1) * 3.0 + vm::sqrt(x(2));
  }
};

// Counts its calls and remembers the points it saw.
struct recording_function {
  // A pointer, because operator() is const and copies of the functor must all write to the
  // caller's list.
  std::vector<vector_d>* seen;
  var operator()(const vector_v& x) const {
    vector_d p(x.size());
    for (Eigen::Index i = 0; i < x.size(); ++i) p(i) = x(i).val();
    // Plain values are kept, since the var nodes are gone once the evaluation's scope is closed.
    seen->push_back(p);
    var s(0.0);
    for (Eigen::Index i = 0; i < x.size(); ++i) s = s + vm::square(x(i));
    return s;
  }
};

struct throwing_function {
  var operator()(const vector_v& x) const {
    // Records a node before the failure, so the clean-up has something to remove.
    var y = x(0) * 2.0;
    vm::normal_lpdf<false>(y, x(0), var(-1.0));  // fails its scale check
    return y;
  }
};

class functionals : public velk_test::tape_test {};

TEST_F(functionals, gradient_value_and_adjoints) {
  double fx = 0;
  vector_d grad;
  // At this point the value is -4.5 - 6 + 2 = -8.5 and the gradient is (-6, 5.25, 0.25).
  vm::gradient(polynomial(), vec({1.5, -2.0, 4.0}), fx, grad);
  EXPECT_DOUBLE_EQ(fx, 2.25 * -2.0 + -6.0 + 2.0);
  ASSERT_EQ(grad.size(), 3);
  EXPECT_DOUBLE_EQ(grad(0), 2 * 1.5 * -2.0);
  EXPECT_DOUBLE_EQ(grad(1), 2.25 + 3.0);
  EXPECT_DOUBLE_EQ(grad(2), 0.25);
}

TEST_F(functionals, gradient_of_first_coordinate_is_unit_vector) {
  double fx = 0;
  vector_d grad;
  // The result is the input node itself, with no operation recorded. Seeding it must still give 1
  // for that input and 0 for the rest.
  vm::gradient([](const vector_v& x) { return x(0); }, vec({7.0, 1.0, 2.0}), fx, grad);
  EXPECT_EQ(fx, 7.0);
  EXPECT_EQ(grad, vec({1.0, 0.0, 0.0}));
}

TEST_F(functionals, gradient_of_empty_point_evaluates_once) {
  int calls = 0;
  double fx = 0;
  // Starts with two entries to show that the output is resized to the point and not merely filled.
  vector_d grad = vec({1.0, 2.0});
  vm::gradient(
      [&calls](const vector_v& x) {
        ++calls;
        EXPECT_EQ(x.size(), 0);
        return var(5.0);
      },
      vector_d(0), fx, grad);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fx, 5.0);
  EXPECT_EQ(grad.size(), 0);
}

TEST_F(functionals, gradient_inside_an_outer_scope_leaves_it_as_it_was) {
  var a(2.0);
  var b = a * 3.0;
  // Marks the tape after b, so the scope holds c and nothing older.
  vm::start_nested();
  var c = b * a;
  const tape_state before = tape_state::now();
  double fx;
  vector_d grad;
  vm::gradient(polynomial(), vec({1.0, 1.0, 1.0}), fx, grad);
  EXPECT_EQ(tape_state::now(), before);
  // One mark is left, the one set by this test: gradient has closed its own scope and not the
  // outer one.
  EXPECT_EQ(vm::tape().nested_chain_marks.size(), 1u);
  EXPECT_EQ(a.adj(), 0.0);  // outer nodes were not run
  vm::reverse_sweep(c);
  // c = b * a passes b's value 6 to a. Running b's rule too would add 2 * 3 and give 12.
  EXPECT_EQ(a.adj(), 6.0);  // b was recorded before the scope: not run
  // Closes the scope opened by this test, so that the tape is not left nested.
  vm::recover_memory_nested();
}

TEST_F(functionals, gradient_closes_its_scope_when_f_throws) {
  const tape_state before = tape_state::now();
  double fx = -7.0;
  vector_d grad = vec({9.0});
  try {
    vm::gradient(throwing_function(), vec({1.0}), fx, grad);
    FAIL() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_EQ(std::string(e.what()), "normal_lpdf: Scale parameter is -1, but must be positive!");
  }
  EXPECT_TRUE(vm::empty_nested());
  EXPECT_EQ(tape_state::now(), before);
  // f threw before any output was written, so the caller's value and vector are as they were.
  EXPECT_EQ(fx, -7.0);
  EXPECT_EQ(grad, vec({9.0}));
}

// The scheduler's notifications must not take the tape away from the
// starting thread.
TEST_F(functionals, gradient_on_main_thread_after_task_arena_and_parallel_for) {
  int sum = 0;
  tbb::task_arena arena(3);
  arena.execute([&] {
    tbb::parallel_for(0, 100, [](int) {});
    // Runs once, in the arena's callable and outside the parallel loop, so no two threads write
    // sum.
    sum += 1;
  });
  tbb::parallel_for(0, 100, [](int) {});
  double fx;
  vector_d grad;
  vm::gradient(polynomial(), vec({1.5, -2.0, 4.0}), fx, grad);
  EXPECT_EQ(sum, 1);
  EXPECT_DOUBLE_EQ(grad(1), 2.25 + 3.0);
}

TEST_F(functionals, hessian_steps_follow_the_coordinates) {
  // This is the cube root of 2.220446049250313e-16, as the last case shows. The step is that value
  // times the larger of 1 and |x|, so -0.5 keeps the base step and -3 triples it. A nan coordinate
  // falls back to the base step.
  const double eps3 = 6.0554544523933395e-6;
  EXPECT_EQ(vm::internal::finite_diff_hessian_step(0.0), eps3);
  EXPECT_EQ(vm::internal::finite_diff_hessian_step(1.0), eps3);
  EXPECT_EQ(vm::internal::finite_diff_hessian_step(-0.5), eps3);
  EXPECT_EQ(vm::internal::finite_diff_hessian_step(-3.0), 3.0 * eps3);
  EXPECT_EQ(vm::internal::finite_diff_hessian_step(std::numeric_limits<double>::quiet_NaN()), eps3);
  EXPECT_EQ(vm::internal::finite_diff_hessian_step(std::cbrt(2.220446049250313e-16)), eps3);
}

TEST_F(functionals, hessian_evaluation_order_and_points) {
  std::vector<vector_d> seen;
  const vector_d x = vec({0.5, -3.0});
  double fx;
  vector_d grad;
  Eigen::MatrixXd hess;
  vm::internal::finite_diff_hessian_auto(recording_function{&seen}, x, fx, grad, hess);
  const double h0 = 6.0554544523933395e-6, h1 = 3.0 * h0;
  // The centre comes first, then the plus step of each coordinate, then the minus steps: 2 * 2 + 1
  // = 5 calls. The comparison is exact, so a shifted coordinate has to be put back to its original
  // double before the next one moves.
  const std::vector<vector_d> expected = {
      x, vec({0.5 + h0, -3.0}), vec({0.5, -3.0 + h1}), vec({0.5 - h0, -3.0}), vec({0.5, -3.0 - h1})};
  // Must stop the test on a mismatch, because the loop indexes both lists.
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], expected[k]) << "call " << k;
  EXPECT_EQ(fx, 0.25 + 9.0);
  // The gradient returned is the one at the centre, 2x, and not one from a shifted point.
  EXPECT_EQ(grad, vec({1.0, -6.0}));
}

TEST_F(functionals, hessian_of_a_quadratic_is_its_constant_matrix) {
  // f = x0^2 + 3 x0 x1 + 2 x1^2 - x2 x0 ; H = [[2, 3, -1], [3, 4, 0], [-1, 0, 0]]
  auto f = [](const vector_v& x) {
    return vm::square(x(0)) + (x(0) * x(1)) * 3.0 + vm::square(x(1)) * 2.0 - x(2) * x(0);
  };
  double fx;
  vector_d grad;
  Eigen::MatrixXd hess;
  vm::internal::finite_diff_hessian_auto(f, vec({1.0, -2.0, 0.5}), fx, grad, hess);
  Eigen::MatrixXd expected(3, 3);
  // The gradient of a quadratic is linear, so central differences have no truncation error and the
  // 1e-8 tolerance covers rounding alone.
  expected << 2, 3, -1, 3, 4, 0, -1, 0, 0;
  ASSERT_EQ(hess.rows(), 3);
  ASSERT_EQ(hess.cols(), 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(hess(i, j), expected(i, j), 1e-8) << i << "," << j;
      EXPECT_EQ(hess(i, j), hess(j, i));  // the same double in both triangles
    }
  EXPECT_DOUBLE_EQ(fx, 1.0 - 6.0 + 8.0 - 0.5);
}

TEST_F(functionals, hessian_symmetrises_the_central_differences) {
  // f = x0^3 x1: H = [[6 x0 x1, 3 x0^2], [3 x0^2, 0]]; the off-diagonal entry
  // is the mean of two one-sided estimates.
  auto f = [](const vector_v& x) { return vm::pow(x(0), 3) * x(1); };
  double fx;
  vector_d grad;
  Eigen::MatrixXd hess;
  vm::internal::finite_diff_hessian_auto(f, vec({2.0, 5.0}), fx, grad, hess);
  EXPECT_NEAR(hess(0, 0), 60.0, 1e-6);
  // Differencing x0^3 with step h gives 12 + h^2. With h about 1.2e-5 that is an error near
  // 1.5e-10, far inside the tolerance.
  EXPECT_NEAR(hess(0, 1), 12.0, 1e-6);
  EXPECT_EQ(hess(0, 1), hess(1, 0));
  EXPECT_NEAR(hess(1, 1), 0.0, 1e-8);
}

TEST_F(functionals, hessian_of_empty_point_is_empty_after_one_evaluation) {
  int calls = 0;
  double fx;
  vector_d grad;
  // Starts as 2 by 2 to show that an empty point shrinks it to 0 by 0.
  Eigen::MatrixXd hess(2, 2);
  vm::internal::finite_diff_hessian_auto(
      [&calls](const vector_v&) {
        ++calls;
        return var(1.0);
      },
      vector_d(0), fx, grad, hess);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(hess.rows(), 0);
  EXPECT_EQ(hess.cols(), 0);
}

TEST_F(functionals, hessian_leaves_the_tape_and_passes_exceptions) {
  const tape_state before = tape_state::now();
  int calls = 0;
  auto f = [&calls](const vector_v& x) {
    // Call 1 is the centre, call 2 the plus step of x0 and call 3 the plus step of x1, so the
    // failure comes between two evaluations.
    if (++calls == 3) throw std::domain_error("third call");
    return vm::square(x(0));
  };
  double fx = 0;
  vector_d grad;
  Eigen::MatrixXd hess;
  EXPECT_THROW(vm::internal::finite_diff_hessian_auto(f, vec({1.0, 2.0}), fx, grad, hess),
               std::domain_error);
  // In contrast to gradient, the outputs have been touched by now: the matrix is sized, and the
  // value and gradient come from the centre.
  EXPECT_EQ(hess.rows(), 2);
  EXPECT_EQ(fx, 1.0);  // from the first evaluation
  EXPECT_EQ(grad, vec({2.0, 0.0}));
  EXPECT_EQ(tape_state::now(), before);
  EXPECT_TRUE(vm::empty_nested());
}

}  // namespace
