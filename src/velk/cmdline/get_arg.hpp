#ifndef VELK_CMDLINE_GET_ARG_HPP
#define VELK_CMDLINE_GET_ARG_HPP

#include <velk/cmdline/argument.hpp>

#include <string>

namespace cmdvelk {

namespace internal {

// One step down the tree: the child of `arg` called `name`, or null. Null
// in gives null out, so that a missing inner step of a path is reported
// where the path ends rather than dereferenced.
inline argument* get_arg_pointer(argument* arg, const char* name) {
  return arg == nullptr ? nullptr : arg->arg(std::string(name));
}

inline argument* get_arg_pointer(argument* arg) { return arg; }

template <typename... Names>
argument* get_arg_pointer(argument* arg, const char* name, Names... rest) {
  return get_arg_pointer(get_arg_pointer(arg, name), rest...);
}

}  // namespace internal

// The argument at the end of a path of names, from a receiver with an
// arg(name) operation (the parser, a group or a list); null when a step
// finds nothing. get_arg(parser, "method", "sample", "adapt", "save_metric").
template <typename Receiver, typename... Names>
argument* get_arg(Receiver& receiver, const char* first, Names... rest) {
  return internal::get_arg_pointer(receiver.arg(std::string(first)), rest...);
}

}  // namespace cmdvelk

#endif
