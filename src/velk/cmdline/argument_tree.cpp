/*
 * Builds the fixed set of top-level arguments on the heap and deletes them at the end, with each
 * finished node having one owner even when a later constructor or insertion throws.
 */
#include <velk/cmdline/argument_tree.hpp>

#include <velk/cmdline/arguments/arg_data.hpp>
#include <velk/cmdline/arguments/arg_id.hpp>
#include <velk/cmdline/arguments/arg_init.hpp>
#include <velk/cmdline/arguments/arg_method.hpp>
#include <velk/cmdline/arguments/arg_num_threads.hpp>
#include <velk/cmdline/arguments/arg_output.hpp>
#include <velk/cmdline/arguments/arg_random.hpp>

#include <memory>

namespace cmdvelk {

namespace {

template <typename Arg>
void append(std::vector<argument*>& arguments) {
  // Reserve first, so that the push cannot throw with the node unowned.
  arguments.reserve(arguments.size() + 1);
  arguments.push_back(new Arg());
}

}  // namespace

argument_tree::argument_tree() {
  try {
    append<arg_id>(arguments_);
    append<arg_data>(arguments_);
    append<arg_init>(arguments_);
    append<arg_random>(arguments_);
    append<arg_output>(arguments_);
    append<arg_num_threads>(arguments_);
    std::unique_ptr<argument> method = std::make_unique<arg_method>();
    // The unique_ptr keeps the node until insert has succeeded, and release then leaves the vector
    // as its owner.
    arguments_.insert(arguments_.begin(), method.get());
    method.release();
  } catch (...) {
    // The destructor does not run when the constructor throws, so the nodes built so far are
    // deleted here.
    for (argument* arg : arguments_)
      delete arg;
    throw;
  }
}

argument_tree::~argument_tree() {
  for (argument* arg : arguments_)
    delete arg;
}

}  // namespace cmdvelk
