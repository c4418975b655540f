// Heap allocations of the gradient functions once the tape's arena has
// grown: beyond the model's own, log_prob_grad makes only the vector of
// variable handles, and model::gradient only what math::gradient makes.
// Replaces malloc, hence a program of its own.
#include "../function_model.hpp"
#include "../recording_callbacks.hpp"
#include "../toy_model.hpp"

#include <velk/math/rev.hpp>
#include <velk/math/rev/core/global_observer.hpp>
#include <velk/model/gradient.hpp>
#include <velk/model/log_prob_grad.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include <support/malloc_hook.hpp>

// Every heap allocation reaches malloc: operator new, and Eigen's aligned
// allocation too, so malloc itself is counted.
namespace {
std::atomic<long> allocations{0};
}  // namespace

void velk_test::on_malloc() { ++allocations; }

namespace {

using toy_model_namespace::toy_model;
using velk::math::var;

template <typename F>
long allocations_of(F&& f) {
  const long before = allocations.load();
  f();
  return allocations.load() - before;
}

TEST(SteadyState, LogProbGradAddsOnlyTheHandleVector) {
  const toy_model model({0.5, -1.0, 2.0});
  const std::vector<double> x = {0.3, -0.4, 0.2, -1.1, 0.7, 1.9};
  std::vector<int> no_ints;
  std::vector<double> grad;
  for (int i = 0; i < 3; ++i)
    velk::model::log_prob_grad<true, true>(model, x, no_ints, grad);

  std::vector<var> handles(x.begin(), x.end());
  const long model_own = allocations_of(
      [&] { model.log_prob_propto_jacobian(handles, no_ints, nullptr); });
  velk::math::recover_memory();

  const long total = allocations_of(
      [&] { velk::model::log_prob_grad<true, true>(model, x, no_ints, grad); });
  EXPECT_EQ(total, model_own + 1);

  Eigen::VectorXd xe = Eigen::Map<const Eigen::VectorXd>(x.data(), 6);
  Eigen::VectorXd grad_e;
  velk::model::log_prob_grad<true, true>(model, xe, grad_e);
  const long eigen_total = allocations_of(
      [&] { velk::model::log_prob_grad<true, true>(model, xe, grad_e); });
  EXPECT_EQ(eigen_total, model_own + 1);
}

TEST(SteadyState, ModelGradientOfAnAllocationFreeModel) {
  // The quadratic model itself allocates nothing; what remains is the
  // functional's vector of variables.
  const velk_test::function_model model(3, velk_test::density::quadratic);
  velk_test::recording_logger logger;
  const Eigen::VectorXd x = Eigen::Vector3d(0.5, 1.0, -2.0);
  double f = 0;
  Eigen::VectorXd grad(3);
  for (int i = 0; i < 3; ++i) velk::model::gradient(model, x, f, grad, logger);
  const long n =
      allocations_of([&] { velk::model::gradient(model, x, f, grad, logger); });
  EXPECT_EQ(n, 1);
}

}  // namespace
