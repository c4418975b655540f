/*
 * Checks the tape behind reverse-mode differentiation: what an operation records, how a sweep runs
 * it back, and how memory is released. Constants go on the passive stack and operations on the
 * chain stack, with their nodes in the arena; objects that need a destructor go on a separate heap
 * stack. A sweep sets the result's adjoint to 1 and runs the chain rules from last to first,
 * stopping at the start of an open nested scope. Tests share one tape, so the fixtures empty it
 * around each test, and exact stack sizes are compared from that known start.
 */
#include <velk/math/rev.hpp>

#include "tape_helpers.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::math::var;
using velk::math::vari;
using velk_test::tape_state;
using velk_test::tape_test;

// In this namespace the plain name tape is the fixture class below, so tests reach the library's
// tape through this qualified call.
auto& the_tape() { return velk::math::tape(); }

// Records its destruction in a log owned by the test.
struct logged_object : velk::math::chainable_alloc {
  // The destructor writes here, so the vector must outlive the object. The fixture's TearDown runs
  // after the test body's locals are gone; a test using this type therefore has to recover the
  // tape before it returns.
  std::vector<int>* log;
  int id;
  logged_object(std::vector<int>* l, int i) : log(l), id(i) {}
  ~logged_object() override { log->push_back(id); }
};

// Returns the message of a std::logic_error, or a fixed text that makes the caller's comparison
// fail readably. Other exception types pass through and fail the test.
std::string logic_error_text(void (*f)()) {
  try {
    f();
  } catch (const std::logic_error& e) {
    return e.what();
  }
  return "no exception";
}

class tape : public tape_test {};

TEST_F(tape, constants_are_passive_and_operations_recorded) {
  var a(1.0);
  var b = 2;  // from an int
  EXPECT_EQ(the_tape().passive_stack.size(), 2u);
  EXPECT_EQ(the_tape().chain_stack.size(), 0u);
  EXPECT_EQ(b.val(), 2.0);
  EXPECT_EQ(a.adj(), 0.0);
  var c = a * b;
  EXPECT_EQ(the_tape().chain_stack.size(), 1u);
  // The chain stack holds pointers to the nodes themselves, so the last entry is the very node
  // that c refers to.
  EXPECT_EQ(the_tape().chain_stack.back(), c.vi_);
  EXPECT_EQ(the_tape().passive_stack.size(), 2u);
}

// A var is a handle to a node: copying it copies the pointer, so an adjoint written through one
// copy is read through the other.
TEST_F(tape, copies_share_one_node) {
  var a(1.5);
  var b = a;
  EXPECT_EQ(a.vi_, b.vi_);
  b.adj() = 4.0;
  EXPECT_EQ(a.adj(), 4.0);
}

TEST_F(tape, node_is_one_arena_bump) {
  var a(1.0), b(2.0);
  // Read only after a and b exist, because creating them also advances the arena.
  const char* before = the_tape().arena.next_free;
  var c = a * b;
  EXPECT_EQ(static_cast<const void*>(c.vi_), static_cast<const void*>(before));
  // vtable pointer, value, adjoint and two operand pointers.
  EXPECT_EQ(the_tape().arena.next_free - before, 40);
}

TEST_F(tape, sweep_sets_the_result_adjoint_to_one_and_runs_last_first) {
  var x(3.0);
  var y = x * x;      // 9, dy/dx = 6
  var z = y * 2.0;    // runs first
  z.adj() = 7.0;      // overwritten by the sweep
  velk::math::reverse_sweep(z);
  EXPECT_EQ(z.adj(), 1.0);
  EXPECT_EQ(y.adj(), 2.0);
  // z passes 1 * 2 = 2 to y, then y passes 2 * 3 to x once for each operand, 6 + 6 = 12. In the
  // opposite order y's rule would run while its adjoint was still 0 and x would get nothing.
  EXPECT_EQ(x.adj(), 12.0);
}

TEST_F(tape, sweep_from_a_passive_node_sets_its_adjoint_only) {
  var x(3.0);
  // x is on the passive stack and the chain stack is empty, so there is no rule to run after the
  // adjoint is set.
  velk::math::reverse_sweep(x);
  EXPECT_EQ(x.adj(), 1.0);
}

TEST_F(tape, recover_memory_empties_the_stacks_and_rewinds_keeping_blocks) {
  std::vector<int> log;
  var a(1.0);
  // A value and an adjoint alone take 16 bytes, so 10000 nodes need at least 160000 bytes, more
  // than the first block's 65536.
  for (int i = 0; i < 10000; ++i) a = a * 1.0001;  // several blocks' worth
  // The pointer can be dropped because creating the object registers it on the heap stack, and
  // recovery destroys it from there.
  new logged_object(&log, 1);
  new logged_object(&log, 2);
  const std::vector<char*> blocks = the_tape().arena.blocks;
  ASSERT_GT(blocks.size(), 1u);
  velk::math::recover_memory();
  EXPECT_TRUE(the_tape().chain_stack.empty());
  EXPECT_TRUE(the_tape().passive_stack.empty());
  EXPECT_TRUE(the_tape().heap_object_stack.empty());
  // Destruction follows creation order, not the reverse order usual for stacks.
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  EXPECT_EQ(the_tape().arena.blocks, blocks);
  EXPECT_EQ(the_tape().arena.current_block, 0u);
  EXPECT_EQ(the_tape().arena.next_free, blocks[0]);
  var b(2.0);
  // The new node takes the first address of the arena again, so handles from before the recovery,
  // such as a, must no longer be read.
  EXPECT_EQ(static_cast<void*>(b.vi_), static_cast<void*>(blocks[0]));
}

TEST_F(tape, recover_memory_skips_empty_heap_entries) {
  std::vector<int> log;
  new logged_object(&log, 1);
  // Recovery has to step over this null entry and still destroy the real object exactly once.
  the_tape().heap_object_stack.push_back(nullptr);
  velk::math::recover_memory();
  EXPECT_EQ(log, std::vector<int>{1});
}

TEST_F(tape, recover_memory_inside_a_scope_raises_and_changes_nothing) {
  var a(1.0);
  var b = a * 2.0;
  velk::math::start_nested();
  (void)(b * 3.0);
  // Taken after a node was recorded inside the scope, so even a partial clearing before the
  // exception would show up in the comparison.
  const tape_state before = tape_state::now();
  EXPECT_EQ(logic_error_text(velk::math::recover_memory),
            "empty_nested() must be true before calling recover_memory()");
  EXPECT_EQ(tape_state::now(), before);
  EXPECT_FALSE(velk::math::empty_nested());
  velk::math::recover_memory_nested();
}

TEST_F(tape, closing_a_scope_when_none_is_open_raises) {
  const tape_state before = tape_state::now();
  EXPECT_EQ(logic_error_text(velk::math::recover_memory_nested),
            "empty_nested() must be false before calling recover_memory_nested()");
  EXPECT_EQ(tape_state::now(), before);
}

TEST_F(tape, nested_scope_restores_stacks_arena_and_heap_objects) {
  std::vector<int> log;
  var a(1.0);
  var b = a * 2.0;
  new logged_object(&log, 1);
  const tape_state before = tape_state::now();
  EXPECT_TRUE(velk::math::empty_nested());
  velk::math::start_nested();
  EXPECT_FALSE(velk::math::empty_nested());
  // Opening a scope pushes a mark for the tape's stacks and one for the arena; the two must stay
  // paired, since closing the scope restores both.
  EXPECT_EQ(the_tape().nested_chain_marks.size(), the_tape().arena.mark_blocks.size());
  var c = b * 3.0;
  var d(5.0);
  for (int i = 0; i < 10000; ++i) c = c + d;  // crosses into later blocks
  new logged_object(&log, 2);
  new logged_object(&log, 3);
  velk::math::recover_memory_nested();
  // The state compares the arena's position but not its block list, so blocks gained inside the
  // scope may stay for reuse.
  EXPECT_EQ(tape_state::now(), before);
  EXPECT_EQ(log, (std::vector<int>{2, 3}));  // in order; the older one survives
  EXPECT_TRUE(velk::math::empty_nested());
  EXPECT_TRUE(the_tape().arena.mark_blocks.empty());
  // This must happen while log is still alive, because object 1 writes to it when destroyed.
  velk::math::recover_memory();
  EXPECT_EQ(log, (std::vector<int>{2, 3, 1}));
}

TEST_F(tape, scopes_nest_and_close_innermost_first) {
  var a(1.0);
  velk::math::start_nested();
  var b = a * 2.0;
  // Taken between the two openings, so it includes b; closing the inner scope must return exactly
  // here and not to the empty outer start.
  const tape_state outer = tape_state::now();
  velk::math::start_nested();
  (void)(b * 2.0);
  velk::math::recover_memory_nested();
  EXPECT_EQ(tape_state::now(), outer);
  EXPECT_EQ(b.val(), 2.0);  // the outer scope's node is intact
  velk::math::recover_memory_nested();
  EXPECT_TRUE(velk::math::empty_nested());
}

TEST_F(tape, sweep_inside_a_scope_runs_only_the_scope) {
  var x(2.0);
  var outer = x * 5.0;  // recorded before the scope: must not run
  velk::math::start_nested();
  var y(3.0);
  var unrelated = x * 4.0;  // in the scope, off the result's path: adds 0
  // The only rule on the result's path: y gets 3 + 3 = 6.
  var r = y * y;
  velk::math::reverse_sweep(r);
  EXPECT_EQ(y.adj(), 6.0);
  EXPECT_EQ(x.adj(), 0.0);
  EXPECT_EQ(unrelated.adj(), 0.0);
  // With this adjoint, outer's rule would add 5 to x, so the 0 after closing shows that leaving a
  // scope runs no older rule.
  outer.adj() = 1.0;
  velk::math::recover_memory_nested();
  EXPECT_EQ(x.adj(), 0.0);  // the outer node's rule never ran
}

TEST_F(tape, nested_rev_autodiff_closes_on_exception) {
  const tape_state before = tape_state::now();
  try {
    // The guard opens the scope on construction and closes it in its destructor, so unwinding
    // after the throw restores the tape. It has to be declared before the nodes it should cover.
    velk::math::nested_rev_autodiff scope;
    var a(1.0);
    (void)(a * 2.0);
    throw std::runtime_error("inside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(velk::math::empty_nested());
  EXPECT_EQ(tape_state::now(), before);
}

TEST_F(tape, chainable_object_keeps_the_moved_vector_until_reset) {
  Eigen::Matrix<var, Eigen::Dynamic, 1> v(3);
  v << 1.0, 2.0, 3.0;
  const var* data = v.data();
  // The tape owns the moved object and the call returns a reference to it, which is valid only
  // until the tape is recovered.
  auto& kept = velk::math::make_chainable_ptr(std::move(v));
  EXPECT_EQ(v.size(), 0);
  EXPECT_EQ(kept.data(), data);  // moved, not copied
  EXPECT_EQ(kept(2).val(), 3.0);
  EXPECT_EQ(the_tape().heap_object_stack.size(), 1u);
}

TEST_F(tape, arena_allocator_vectors_live_in_the_arena) {
  std::vector<double, velk::math::arena_allocator<double>> v;
  const char* before = the_tape().arena.next_free;
  v.push_back(1.0);
  EXPECT_EQ(static_cast<const void*>(v.data()), static_cast<const void*>(before));
  // Growing past the first buffer moves the elements to larger ones, and the last value pushed,
  // 99, must survive that.
  for (int i = 0; i < 100; ++i) v.push_back(i);
  EXPECT_EQ(v.back(), 99.0);
}

TEST_F(tape, arena_matrix_copies_pointers_and_views) {
  Eigen::Matrix<var, Eigen::Dynamic, 1> v(2);
  v << 1.0, 2.0;
  velk::math::arena_vector a(v);
  EXPECT_NE(a.data(), v.data());
  // Building from a vector of vars copies the handles into arena storage, so the array is new but
  // the nodes are the same and adjoints reach the caller's vars.
  EXPECT_EQ(a(0).vi_, v(0).vi_);
  velk::math::arena_vector b = a;
  EXPECT_EQ(b.data(), a.data());  // copying copies the view
  velk::math::arena_vector c;
  c = a;
  EXPECT_EQ(c.data(), a.data());
  EXPECT_EQ(c.size(), 2);
  const std::size_t passive = the_tape().passive_stack.size();
  Eigen::VectorXd d(3);
  d << 4.0, 5.0, 6.0;
  velk::math::arena_vector e(d * 2.0);
  // Doubles have no nodes yet, so each of the three elements gets a new passive one; the
  // expression d * 2.0 is evaluated on the way, giving 6 * 2 = 12 last.
  EXPECT_EQ(the_tape().passive_stack.size(), passive + 3);
  EXPECT_EQ(e(2).val(), 12.0);
}

// This fixture hides the library's class of the same name, so the tests below write
// velk::math::accumulator in full.
class accumulator : public tape_test {};

TEST_F(accumulator, folds_every_128_terms_and_keeps_the_total) {
  velk::math::accumulator<var> acc;
  std::vector<var> xs;
  double expected = 0.0;
  for (int i = 0; i < 128; ++i) {
    xs.emplace_back(0.5 + i);
    expected += 0.5 + i;
    acc.add(xs.back());
  }
  EXPECT_EQ(acc.terms.size(), 128u);
  // Adding a term only stores its handle; nothing is recorded until the buffer is full and another
  // term arrives.
  EXPECT_EQ(the_tape().chain_stack.size(), 0u);
  var last(1000.0);
  acc.add(last);
  // The 129th add first folds the 128 stored terms into one sum, then appends the new one, which
  // leaves two.
  ASSERT_EQ(acc.terms.size(), 2u);
  EXPECT_EQ(the_tape().chain_stack.size(), 1u);  // one sum node over the 128
  // The terms 0.5 to 127.5 add up to 8192 with no rounding, so exact comparison holds here and for
  // the total, 9192.
  EXPECT_EQ(acc.terms[0].val(), expected);
  EXPECT_EQ(acc.terms[1].vi_, last.vi_);
  var total = acc.total();
  EXPECT_EQ(total.val(), expected + 1000.0);
  velk::math::reverse_sweep(total);
  // The adjoint passes through two sum nodes, the final one and the fold, and each hands it on
  // unchanged.
  for (const var& x : xs) EXPECT_EQ(x.adj(), 1.0);
  EXPECT_EQ(last.adj(), 1.0);
}

TEST_F(accumulator, many_terms_keep_the_buffer_small) {
  velk::math::accumulator<var> acc;
  var x(0.25);
  for (int i = 0; i < 10000; ++i) {
    acc.add(x);
    EXPECT_LE(acc.terms.size(), 128u);
  }
  var total = acc.total();
  EXPECT_EQ(total.val(), 2500.0);
  velk::math::reverse_sweep(total);
  // The same node is added 10000 times, so each occurrence must contribute its own 1, whichever
  // fold it went into.
  EXPECT_EQ(x.adj(), 10000.0);
}

TEST_F(accumulator, empty_total_is_a_passive_zero) {
  velk::math::accumulator<var> acc;
  const std::size_t passive = the_tape().passive_stack.size();
  var total = acc.total();
  EXPECT_EQ(total.val(), 0.0);
  EXPECT_EQ(the_tape().chain_stack.size(), 0u);
  EXPECT_EQ(the_tape().passive_stack.size(), passive + 1);
}

TEST(accumulator_double, sums_from_zero_left_to_right) {
  velk::math::accumulator<double> acc;
  EXPECT_EQ(acc.total(), 0.0);
  // Doubles near 1e16 are 2 apart, so adding 1.0 rounds back to 1e16 and the total is 0. Summing
  // the two large terms first would give 1, which is how the order shows.
  acc.add(1e16);
  acc.add(1.0);
  acc.add(-1e16);
  for (int i = 0; i < 300; ++i) acc.add(0.0);
  EXPECT_EQ(acc.terms.size(), 303u);  // never folds
  EXPECT_EQ(acc.total(), ((0.0 + 1e16) + 1.0) - 1e16);
}

class custom_nodes : public tape_test {};

TEST_F(custom_nodes, callback_var_runs_its_rule_with_the_result_node) {
  var x(2.0);
  const double c = 3.0;
  // y = c x^2 + x, dy/dx = 2 c x + 1
  var y = velk::math::internal::make_callback_var(
      c * x.val() * x.val() + x.val(), [xvi = x.vi_, c](const vari& r) {
        // The rule adds to the adjoint instead of assigning, because x may also feed other nodes.
        // With r.adjoint = 1 it adds 2 * 3 * 2 + 1 = 13.
        xvi->adjoint += r.adjoint * (2 * c * xvi->value + 1);
      });
  EXPECT_EQ(y.val(), 14.0);
  EXPECT_EQ(the_tape().chain_stack.back(), static_cast<velk::math::vari_base*>(y.vi_));
  velk::math::reverse_sweep(y);
  EXPECT_EQ(x.adj(), 13.0);
}

TEST_F(custom_nodes, reverse_pass_callback_has_no_value_of_its_own) {
  var x(2.0);
  var y(0.0);
  const std::size_t passive = the_tape().passive_stack.size();
  velk::math::internal::reverse_pass_callback(
      [xvi = x.vi_, yvi = y.vi_]() { xvi->adjoint += 5 * yvi->adjoint; });
  EXPECT_EQ(the_tape().chain_stack.size(), 1u);
  EXPECT_EQ(the_tape().passive_stack.size(), passive);
  the_tape().chain_stack.back()->set_zero_adjoint();  // does nothing, no adjoint
  // y is not on the chain stack, yet the callback runs: a sweep goes through the recorded rules
  // whether or not they produced the result. It reads y's adjoint of 1 and adds 5 to x.
  velk::math::reverse_sweep(y);
  EXPECT_EQ(x.adj(), 5.0);
}

TEST_F(custom_nodes, set_zero_adjoint_resets_a_value_node) {
  var x(2.0);
  x.adj() = 3.0;
  x.vi_->set_zero_adjoint();
  EXPECT_EQ(x.adj(), 0.0);
}

// A node type needing more than the arena's 8-byte alignment is refused
// before anything is recorded, not misplaced.
struct over_aligned_node : velk::math::vari_value<double> {
  // An aligned member raises the alignment of the whole node to 32.
  alignas(32) double payload[4];
  over_aligned_node() : vari_value<double>(0.0), payload{} {}
};

TEST_F(custom_nodes, over_aligned_node_is_refused) {
  const tape_state before = tape_state::now();
  try {
    new over_aligned_node();
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& e) {
    // The size is taken from sizeof because it depends on the layout, while the alignment is fixed
    // by alignas.
    EXPECT_EQ(std::string(e.what()),
              "a tape node of " + std::to_string(sizeof(over_aligned_node)) +
                  " bytes needs alignment 32, more than the 8 bytes the arena gives");
  }
  EXPECT_EQ(tape_state::now(), before);
}

TEST_F(custom_nodes, value_of_a_var_is_its_double) {
  var x(2.5);
  EXPECT_EQ(velk::math::value_of(x), 2.5);
  // A plain arithmetic argument passes through unchanged, so generic code can call value_of on
  // either kind.
  EXPECT_EQ(velk::math::value_of(3), 3);
}

}  // namespace
