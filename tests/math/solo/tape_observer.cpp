// The tape's lifetime under the task-scheduler observers. This program
// defines no observer of its own: each test builds and destroys its own, and
// starts and ends with no tape.
#include <velk/math/rev.hpp>

#include <gtest/gtest.h>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using velk::math::ad_tape_observer;
using velk::math::AutodiffStackSingleton;
using velk::math::var;

AutodiffStackSingleton::AutodiffStackStorage* current_tape() {
  return AutodiffStackSingleton::instance_;
}

// A small gradient on the calling thread: d/dx (x^2 + 3x) at 2 is 7.
double small_gradient() {
  double fx;
  Eigen::VectorXd grad;
  velk::math::gradient(
      [](const Eigen::Matrix<var, Eigen::Dynamic, 1>& x) {
        return velk::math::square(x(0)) + x(0) * 3.0;
      },
      Eigen::VectorXd::Constant(1, 2.0), fx, grad);
  return grad(0);
}

class observer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(current_tape(), nullptr); }
  void TearDown() override { EXPECT_EQ(current_tape(), nullptr); }
};

TEST_F(observer, first_observer_creates_and_owns_the_tape_second_shares_it) {
  auto first = std::make_unique<ad_tape_observer>();
  auto* tape = current_tape();
  ASSERT_NE(tape, nullptr);
  EXPECT_EQ(first->registered_threads(), 1u);
  auto second = std::make_unique<ad_tape_observer>();
  EXPECT_EQ(current_tape(), tape);
  EXPECT_EQ(second->registered_threads(), 1u);
  EXPECT_EQ(small_gradient(), 7.0);
  // Reverse order of construction: the second owns nothing.
  second.reset();
  EXPECT_EQ(current_tape(), tape);
  first.reset();
  EXPECT_EQ(current_tape(), nullptr);
}

TEST_F(observer, entry_hook_twice_keeps_one_entry_and_one_tape) {
  ad_tape_observer obs;
  auto* tape = current_tape();
  obs.on_scheduler_entry(false);
  obs.on_scheduler_entry(true);
  EXPECT_EQ(obs.registered_threads(), 1u);
  EXPECT_EQ(current_tape(), tape);
}

TEST_F(observer, exit_of_a_sharing_thread_leaves_the_tape) {
  ad_tape_observer obs;
  auto* tape = current_tape();
  std::thread worker([&] {
    obs.on_scheduler_entry(true);
    EXPECT_EQ(obs.registered_threads(), 2u);
    obs.on_scheduler_exit(true);
  });
  worker.join();
  EXPECT_EQ(obs.registered_threads(), 1u);
  EXPECT_EQ(current_tape(), tape);
  EXPECT_EQ(small_gradient(), 7.0);
}

TEST_F(observer, exit_of_an_unregistered_thread_does_nothing) {
  ad_tape_observer obs;
  auto* tape = current_tape();
  std::thread stranger([&] { obs.on_scheduler_exit(false); });
  stranger.join();
  EXPECT_EQ(obs.registered_threads(), 1u);
  EXPECT_EQ(current_tape(), tape);
}

// The scheduler reports the starting thread leaving an arena while it still
// records; the owning handle must survive that notification.
TEST_F(observer, exit_of_the_owning_thread_keeps_the_tape) {
  ad_tape_observer obs;
  auto* tape = current_tape();
  obs.on_scheduler_exit(false);
  EXPECT_EQ(current_tape(), tape);
  EXPECT_EQ(obs.registered_threads(), 1u);
  EXPECT_EQ(small_gradient(), 7.0);
}

TEST_F(observer, gradient_on_main_thread_after_parallel_work) {
  ad_tape_observer obs;
  auto* tape = current_tape();
  std::atomic<int> work{0};
  tbb::parallel_for(0, 1000, [&](int) { work.fetch_add(1); });
  tbb::task_arena arena(4);
  arena.execute([&] { tbb::parallel_for(0, 1000, [&](int) { work.fetch_add(1); }); });
  EXPECT_EQ(work.load(), 2000);
  EXPECT_EQ(current_tape(), tape);
  EXPECT_EQ(small_gradient(), 7.0);
  // The tape is also usable for several gradients in a row afterwards.
  arena.execute([&] { EXPECT_EQ(small_gradient(), 7.0); });
  EXPECT_EQ(small_gradient(), 7.0);
}

// An observer activated inside a task arena watches that arena, and the
// scheduler reports the constructing thread leaving it at the end of every
// execute; the tape must outlive those reports.
TEST_F(observer, owner_leaving_the_arena_it_was_built_in_keeps_the_tape) {
  tbb::task_arena arena(2);
  std::unique_ptr<ad_tape_observer> obs;
  arena.execute([&] { obs = std::make_unique<ad_tape_observer>(); });
  auto* tape = current_tape();
  ASSERT_NE(tape, nullptr);
  std::atomic<int> work{0};
  arena.execute([&] { tbb::parallel_for(0, 1000, [&](int) { work.fetch_add(1); }); });
  EXPECT_EQ(work.load(), 1000);
  ASSERT_EQ(current_tape(), tape);
  EXPECT_EQ(small_gradient(), 7.0);
  arena.execute([&] { EXPECT_EQ(small_gradient(), 7.0); });
  ASSERT_EQ(current_tape(), tape);
  EXPECT_EQ(small_gradient(), 7.0);
  obs.reset();
  EXPECT_EQ(current_tape(), nullptr);
}

TEST_F(observer, scheduler_workers_share_the_tape) {
  ad_tape_observer obs;
  auto* tape = current_tape();
  std::atomic<bool> all_same{true};
  tbb::parallel_for(0, 64, [&](int) {
    if (current_tape() != tape) all_same = false;
  });
  EXPECT_TRUE(all_same.load());
  EXPECT_GE(obs.registered_threads(), 1u);
}

TEST_F(observer, destroying_the_owner_first_lets_a_later_handle_create_a_fresh_tape) {
  auto first = std::make_unique<ad_tape_observer>();
  auto second = std::make_unique<ad_tape_observer>();
  first.reset();
  EXPECT_EQ(current_tape(), nullptr);
  {
    AutodiffStackSingleton handle;
    EXPECT_TRUE(handle.owns_tape);
    EXPECT_NE(current_tape(), nullptr);
    AutodiffStackSingleton sharer;
    EXPECT_FALSE(sharer.owns_tape);
  }
  EXPECT_EQ(current_tape(), nullptr);
  second.reset();
}

const char* const no_tape_message =
    "no automatic-differentiation tape exists: a var was made or a gradient "
    "taken before the tape observer registered this thread or after it was "
    "destroyed (include <velk/math/rev/core/global_observer.hpp> in one "
    "source file of the program)";

std::string logic_error_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::logic_error& e) {
    return e.what();
  }
  return "no exception";
}

// Every road onto the tape while none exists: before the first observer,
// or after the observer that made the tape is gone.
void expect_every_use_refused() {
  struct row {
    const char* use;
    std::function<void()> call;
  };
  const row rows[] = {
      {"var from a double", [] { var x(1.5); }},
      {"var from an int", [] { var x = 2; (void)x; }},
      {"gradient", [] { small_gradient(); }},
      {"recover_memory", velk::math::recover_memory},
      {"start_nested", velk::math::start_nested},
      {"recover_memory_nested", velk::math::recover_memory_nested},
      {"empty_nested", [] { velk::math::empty_nested(); }},
      {"nested scope", [] { velk::math::nested_rev_autodiff scope; }},
      {"arena vector", [] { velk::math::arena_vector v(3); }},
  };
  for (const row& r : rows) EXPECT_EQ(logic_error_text(r.call), no_tape_message) << r.use;
  EXPECT_EQ(current_tape(), nullptr);
}

TEST_F(observer, every_use_of_the_tape_before_any_observer_is_refused) {
  expect_every_use_refused();
}

TEST_F(observer, every_use_of_the_tape_after_its_observer_is_gone_is_refused) {
  {
    ad_tape_observer obs;
    EXPECT_EQ(small_gradient(), 7.0);
  }
  expect_every_use_refused();
}

TEST_F(observer, handles_share_after_init_and_only_the_owner_destroys) {
  auto owner = std::make_unique<AutodiffStackSingleton>();
  EXPECT_TRUE(owner->owns_tape);
  EXPECT_TRUE(AutodiffStackSingleton::is_initialized);
  auto* tape = current_tape();
  {
    AutodiffStackSingleton other;
    EXPECT_FALSE(other.owns_tape);
  }
  EXPECT_EQ(current_tape(), tape);
  owner.reset();
  EXPECT_EQ(current_tape(), nullptr);
}

}  // namespace
