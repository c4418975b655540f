// A whole warm-up of step-size and metric adaptation allocates nothing on
// the heap once the adaptation objects exist: the estimators keep their
// scratch and every estimate is written into the caller's storage.
// Replaces malloc, hence a program of its own.
#include <velk/mcmc/covar_adaptation.hpp>
#include <velk/mcmc/stepsize_adaptation.hpp>
#include <velk/mcmc/var_adaptation.hpp>

#include <velk/callbacks/logger.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <atomic>
#include <cmath>
#include <cstddef>

#include <support/malloc_hook.hpp>

// Every heap allocation reaches malloc (operator new and Eigen's storage
// alike), so counting malloc counts them all.
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void velk_test::on_malloc() {
  if (counting.load(std::memory_order_relaxed)) ++allocations;
}

namespace {

constexpr int dim = 40;
constexpr int num_warmup = 1000;

// Fills q with a deterministic point for warm-up iteration k.
void point_at(int k, Eigen::VectorXd& q) {
  for (int i = 0; i < q.size(); ++i) q[i] = std::sin(0.37 * k + i) * (1 + i);
}

TEST(AdaptationNoHeap, DiagonalWarmupAllocatesNothing) {
  velk::callbacks::logger logger;
  velk::mcmc::stepsize_adaptation stepsize;
  velk::mcmc::var_adaptation metric(dim);
  metric.set_window_params(num_warmup, 75, 50, 25, logger);
  Eigen::VectorXd inv_metric = Eigen::VectorXd::Ones(dim);
  Eigen::VectorXd q(dim);
  double eps = 0.5;
  int windows = 0;
  allocations = 0;
  counting = true;
  for (int k = 0; k < num_warmup; ++k) {
    point_at(k, q);
    stepsize.learn_stepsize(eps, std::exp(-eps));
    if (metric.learn_variance(inv_metric, q)) {
      ++windows;
      stepsize.set_mu(std::log(10 * eps));
      stepsize.restart();
    }
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(windows, 5);
}

TEST(AdaptationNoHeap, DenseWarmupAllocatesNothing) {
  velk::callbacks::logger logger;
  velk::mcmc::covar_adaptation metric(dim);
  metric.set_window_params(num_warmup, 75, 50, 25, logger);
  Eigen::MatrixXd inv_metric = Eigen::MatrixXd::Identity(dim, dim);
  Eigen::VectorXd q(dim);
  int windows = 0;
  allocations = 0;
  counting = true;
  for (int k = 0; k < num_warmup; ++k) {
    point_at(k, q);
    windows += metric.learn_covariance(inv_metric, q);
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(windows, 5);
}

}  // namespace
