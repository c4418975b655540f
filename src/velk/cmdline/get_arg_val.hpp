#ifndef VELK_CMDLINE_GET_ARG_VAL_HPP
#define VELK_CMDLINE_GET_ARG_VAL_HPP

#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/singleton_argument.hpp>

#include <stdexcept>
#include <string>

namespace cmdvelk {

namespace internal {

// The value of a singleton of type T; anything else is a broken path.
template <typename T>
T singleton_value(argument* arg) {
  auto* singleton = dynamic_cast<singleton_argument<T>*>(arg);
  if (singleton == nullptr)
    throw std::invalid_argument("encountered nullptr");
  return singleton->value();
}

}  // namespace internal

// The value of the singleton called `name` in the receiver (the parser, a
// group or a list). Raises std::invalid_argument "Unable to find: <name>"
// when there is none.
template <typename T, typename Receiver>
T get_arg_val(Receiver& receiver, const char* name) {
  argument* arg = receiver.arg(std::string(name));
  if (arg == nullptr)
    throw std::invalid_argument(std::string("Unable to find: ") + name);
  return internal::singleton_value<T>(arg);
}

// The value at the end of a path of two or more names, as in
// get_arg_val<double>(parser, "method", "sample", "adapt", "delta").
// Raises std::invalid_argument "encountered nullptr" when a step finds
// nothing or the argument found is not a singleton of type T.
template <typename T, typename Receiver, typename... Names>
T get_arg_val(Receiver& receiver, const char* first, const char* second,
              Names... rest) {
  argument* arg = get_arg(receiver, first, second, rest...);
  if (arg == nullptr)
    throw std::invalid_argument("encountered nullptr");
  return internal::singleton_value<T>(arg);
}

}  // namespace cmdvelk

#endif
