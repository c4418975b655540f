// Once the limited-memory history is full, storing a pair reuses the
// storage of the oldest one: an ordinary update allocates nothing.
// Hooks malloc, hence a program of its own.
#include <velk/optimization/lbfgs_update.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <atomic>
#include <cmath>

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

TEST(LBFGSHistoryNoHeap, UpdatesOfAFullHistoryAllocateNothing) {
  const int n = 50;
  velk::optimization::LBFGSUpdate<> rule(5);
  Eigen::VectorXd s(n), y(n);
  // Pairs of the quadratic with Hessian diag(1, ..., n): y = A s.
  auto fill = [&](int k) {
    for (int i = 0; i < n; ++i) {
      s[i] = std::sin(0.7 * k + i);
      y[i] = (i + 1) * s[i];
    }
  };
  fill(0);
  rule.update(y, s, true);
  for (int k = 1; k < 5; ++k) {
    fill(k);
    rule.update(y, s);
  }
  ASSERT_TRUE(rule.history.full());

  allocations = 0;
  counting = true;
  for (int k = 5; k < 40; ++k) {
    fill(k);
    rule.update(y, s);
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(rule.history.size(), 5u);
}

}  // namespace
