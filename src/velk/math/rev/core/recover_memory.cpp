/*
 * Returns the tape to an earlier state, either empty or as it was when the innermost nested scope
 * opened. Both resets cut the node stacks, delete the heap objects past the cut and rewind the
 * arena last. start_nested() saves the stack sizes and the arena position, and
 * recover_memory_nested() uses up the latest set, so scopes close in reverse order of opening.
 * Pointers to nodes made after the cut must not be used afterwards, since the arena hands that
 * memory out again.
 */
#include <velk/math/rev/core/autodiff_stack.hpp>
#include <velk/math/rev/core/chainable_alloc.hpp>
#include <velk/math/rev/core/nested.hpp>
#include <velk/math/rev/core/recover_memory.hpp>

#include <stdexcept>

namespace velk {
namespace math {

namespace {
// Deletes heap objects from position `from` to the end, in order, and cuts
// the stack back to `from`.
void delete_heap_objects(std::vector<chainable_alloc*>& stack, std::size_t from) {
  for (std::size_t i = from; i < stack.size(); ++i) {
    delete stack[i];
    stack[i] = nullptr;
  }
  stack.resize(from);
}
}  // namespace

void recover_memory() {
  AutodiffStackSingleton::AutodiffStackStorage& t = tape();
  if (!t.nested_chain_marks.empty())
    throw std::logic_error("empty_nested() must be true before calling recover_memory()");
  t.chain_stack.clear();
  t.passive_stack.clear();
  delete_heap_objects(t.heap_object_stack, 0);
  t.arena.rewind_all();
}

void start_nested() {
  AutodiffStackSingleton::AutodiffStackStorage& t = tape();
  // Every mark list grows or none does.
  t.nested_chain_marks.reserve(t.nested_chain_marks.size() + 1);
  t.nested_passive_marks.reserve(t.nested_passive_marks.size() + 1);
  t.nested_heap_object_marks.reserve(t.nested_heap_object_marks.size() + 1);
  // This can throw while growing its own lists, so it runs before the appends below, which already
  // have their room.
  t.arena.push_mark();
  t.nested_chain_marks.push_back(t.chain_stack.size());
  t.nested_passive_marks.push_back(t.passive_stack.size());
  t.nested_heap_object_marks.push_back(t.heap_object_stack.size());
}

void recover_memory_nested() {
  AutodiffStackSingleton::AutodiffStackStorage& t = tape();
  if (t.nested_chain_marks.empty())
    throw std::logic_error("empty_nested() must be false before calling recover_memory_nested()");
  // Marks are sizes: with 10 nodes at the start and 14 now, the last 4 pointers are dropped.
  t.chain_stack.resize(t.nested_chain_marks.back());
  t.nested_chain_marks.pop_back();
  t.passive_stack.resize(t.nested_passive_marks.back());
  t.nested_passive_marks.pop_back();
  delete_heap_objects(t.heap_object_stack, t.nested_heap_object_marks.back());
  t.nested_heap_object_marks.pop_back();
  t.arena.pop_mark();
}

}  // namespace math
}  // namespace velk
