#ifndef VELK_CMDLINE_ARGUMENT_TREE_HPP
#define VELK_CMDLINE_ARGUMENT_TREE_HPP

#include <velk/cmdline/argument.hpp>

#include <vector>

namespace cmdvelk {

// The whole command-line tree: the seven top-level arguments method, id,
// data, init, random, output and num_threads, in the order the parser walks
// and prints them. The method list is built last and put in front, so the
// clock seed is drawn while the random group is built, before any parsing.
// Owns the arguments; each group owns its sub-arguments.
class argument_tree {
 public:
  argument_tree();
  ~argument_tree();
  argument_tree(const argument_tree&) = delete;
  argument_tree& operator=(const argument_tree&) = delete;

  // The list the parser works on.
  std::vector<argument*>& arguments() { return arguments_; }

 private:
  std::vector<argument*> arguments_;
};

}  // namespace cmdvelk

#endif
