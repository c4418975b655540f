// After warm-up, repeating the same gradient allocates nothing on the heap:
// the tape's stacks keep their capacity and the arena keeps its blocks. The
// global allocation functions are replaced by ones that go through malloc,
// and every malloc is counted (the arena's blocks and Eigen's storage come
// from malloc), which is why this is a program of its own.
#include <velk/math/rev.hpp>
#include <velk/math/rev/core/global_observer.hpp>

#include <support/malloc_hook.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* counted(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

void velk_test::on_malloc() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using velk::math::arena_vector;
using velk::math::var;
namespace vm = velk::math;

// A log density shaped like the compiled model's: priors, a learning
// recursion over four arms with vector updates, categorical choices, all
// summed in an accumulator (which folds several times).
template <typename Params>
var model_like(const Params& p) {
  vm::accumulator<var> acc;
  const var& beta = p[0];
  const var& phi = p[1];
  const var& sd = p[2];
  acc.add(vm::cauchy_lpdf<true>(sd, 0, 1));
  acc.add(vm::normal_lpdf<true>(beta, phi, sd));
  arena_vector v(Eigen::VectorXd::Constant(4, 50.0));
  arena_vector sig(Eigen::VectorXd::Constant(4, 4.0));
  for (int t = 0; t < 400; ++t) {
    const int ch = t % 4;
    arena_vector eb = vm::multiply(phi, sig);
    arena_vector odds = vm::multiply(beta, vm::add(v, eb));
    acc.add(vm::categorical_logit_lpmf<true>(ch + 1, odds));
    var pe = (t % 7) * 10.0 - v(ch);
    var s2 = vm::pow(sig(ch), 2);
    var k = s2 / (s2 + 16.0);
    v(ch) = v(ch) + k * pe;
    sig(ch) = vm::sqrt((1 - k) * s2);
    v = vm::add(vm::multiply(var(0.9836), v), (1 - 0.9836) * 50);
    for (int j = 0; j < 4; ++j) sig(j) = vm::sqrt(vm::square(sig(j)) * (0.9836 * 0.9836) + 7.84);
  }
  return acc.total();
}

struct model_functor {
  var operator()(const Eigen::Matrix<var, Eigen::Dynamic, 1>& x) const {
    struct view {
      const Eigen::Matrix<var, Eigen::Dynamic, 1>& x;
      const var& operator[](int i) const { return x(i); }
    };
    return model_like(view{x});
  }
};

const double point[3] = {0.8, 0.1, 1.3};

// The top-level gradient: passive independent variables, evaluation,
// sweep, adjoints read, whole-tape reset.
void top_level_gradient(std::vector<var>& params, std::vector<double>& grad) {
  for (int i = 0; i < 3; ++i) params[i] = var(point[i]);
  var lp = model_like(params);
  vm::reverse_sweep(lp);
  for (int i = 0; i < 3; ++i) grad[i] = params[i].adj();
  vm::recover_memory();
}

TEST(no_heap_after_warmup, top_level_gradient_allocates_nothing) {
  std::vector<var> params(3);
  std::vector<double> grad(3), first(3);
  top_level_gradient(params, first);
  top_level_gradient(params, grad);
  const std::size_t blocks = vm::tape().arena.blocks.size();
  allocations = 0;
  counting = true;
  for (int rep = 0; rep < 20; ++rep) top_level_gradient(params, grad);
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(vm::tape().arena.blocks.size(), blocks);
  EXPECT_GT(blocks, 1u);  // the evaluation spans several blocks
  EXPECT_EQ(grad, first);
}

// The gradient functional's only heap allocation is its vector of
// independent variables.
TEST(no_heap_after_warmup, gradient_functional_allocates_only_its_vector) {
  Eigen::VectorXd x(3);
  x << point[0], point[1], point[2];
  double fx;
  Eigen::VectorXd grad(3);
  vm::gradient(model_functor(), x, fx, grad);
  vm::gradient(model_functor(), x, fx, grad);
  const std::size_t blocks = vm::tape().arena.blocks.size();
  allocations = 0;
  counting = true;
  for (int rep = 0; rep < 20; ++rep) vm::gradient(model_functor(), x, fx, grad);
  counting = false;
  EXPECT_EQ(allocations.load(), 20);
  EXPECT_EQ(vm::tape().arena.blocks.size(), blocks);
  EXPECT_TRUE(vm::empty_nested());
}

TEST(no_heap_after_warmup, counting_replacement_sees_allocations) {
  allocations = 0;
  counting = true;
  auto* p = new std::vector<int>(100);
  // volatile: an unused malloc and free may otherwise be optimised away.
  void* volatile q = std::malloc(16);
  counting = false;
  delete p;
  std::free(q);
  EXPECT_EQ(allocations.load(), 3);
}

}  // namespace
