/*
 * Defines the members of the typed argument for the source that instantiates them. Parsing looks
 * only at the last element of args: a help word is answered, another argument's text is left in
 * place, and a matching element is consumed and converted. A false return means a refused value.
 */
#ifndef VELK_CMDLINE_SINGLETON_ARGUMENT_IMPL_HPP
#define VELK_CMDLINE_SINGLETON_ARGUMENT_IMPL_HPP

#include <velk/cmdline/from_string.hpp>
#include <velk/cmdline/singleton_argument.hpp>
#include <velk/cmdline/to_string.hpp>

#include <exception>

namespace cmdvelk {

template <typename T>
singleton_argument<T>::singleton_argument(const std::string& name,
                                          const std::string& description,
                                          const T& default_value,
                                          const std::string& default_text,
                                          const std::string& validity)
    : valued_argument(name, description),
      validity_(validity),
      value_(default_value),
      default_value_(default_value) {
  // These two members are inherited, so they cannot stand in the initializer list.
  default_ = default_text;
  value_type_ = type_name<T>::label;
}

template <typename T>
void singleton_argument<T>::print(velk::callbacks::structured_writer& w) {
  w.write(name_, value_);
}

template <typename T>
bool singleton_argument<T>::parse_args(std::vector<std::string>& args,
                                       velk::callbacks::writer& info,
                                       velk::callbacks::writer& err,
                                       bool& help_flag) {
  if (args.empty())
    return true;
  if (is_help_word(args.back())) {
    answer_help(args, info, help_flag, false);
    return true;
  }
  std::string name;
  std::string text;
  split_arg(args.back(), name, text);
  if (name != name_)
    return true;
  // Removed before the conversion, so a refused value is consumed as well and reject_value() gets
  // args without it.
  args.pop_back();

  T parsed{};
  bool converted = true;
  try {
    // Converts into a local, so a failure part way leaves value_ untouched.
    internal::from_string(text, parsed);
  } catch (const std::exception&) {
    converted = false;
  }
  if (converted && is_valid(parsed)) {
    value_ = parsed;
    return true;
  }
  reject_value(text, args, err);
  return false;
}

template <typename T>
void singleton_argument<T>::find_arg(const std::string& name,
                                     const std::string& prefix,
                                     std::vector<std::string>& valid_paths) {
  // For an int argument "id" and the prefix "random " this adds "random id=<int>".
  if (name == name_)
    valid_paths.push_back(prefix + name_ + "=<" + value_type_ + ">");
}

template <typename T>
std::string singleton_argument<T>::print_value() {
  return internal::to_string(value_);
}

}  // namespace cmdvelk

#endif
