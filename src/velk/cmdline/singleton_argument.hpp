#ifndef VELK_CMDLINE_SINGLETON_ARGUMENT_HPP
#define VELK_CMDLINE_SINGLETON_ARGUMENT_HPP

#include <velk/cmdline/valued_argument.hpp>

#include <string>
#include <vector>

namespace cmdvelk {

// The label of a value type in help ("name=<int>") and in suggestions.
template <typename T>
struct type_name;
template <>
struct type_name<std::string> {
  static constexpr const char* label = "string";
};
template <>
struct type_name<int> {
  static constexpr const char* label = "int";
};
template <>
struct type_name<double> {
  static constexpr const char* label = "double";
};
template <>
struct type_name<bool> {
  static constexpr const char* label = "boolean";
};
// The seed's help line reads seed=<x>.
template <>
struct type_name<long long> {
  static constexpr const char* label = "x";
};
template <>
struct type_name<unsigned int> {
  static constexpr const char* label = "unsigned int";
};

// One typed value with a default. Parsing converts the text after '=',
// checks it with is_valid() and stores it only when both succeed; a refused
// value keeps the old one and writes the two lines
//   <text> is not a valid value for "<name>"
//     Valid values: <validity>
// T is std::string, int, double, bool, long long or unsigned int.
template <typename T>
class singleton_argument : public valued_argument {
 public:
  singleton_argument(const std::string& name, const std::string& description,
                     const T& default_value, const std::string& default_text,
                     const std::string& validity = "All");

  using valued_argument::print;
  // Writes the stored value with its own type.
  void print(velk::callbacks::structured_writer& w) override;

  bool parse_args(std::vector<std::string>& args, velk::callbacks::writer& info,
                  velk::callbacks::writer& err, bool& help_flag) override;

  void find_arg(const std::string& name, const std::string& prefix,
                std::vector<std::string>& valid_paths) override;

  std::string print_value() override;
  std::string print_valid() override { return " " + validity_; }
  bool is_default() override { return value_ == default_value_; }

  virtual bool is_valid(const T& /*value*/) { return true; }

  const T& value() const { return value_; }
  const T& default_value() const { return default_value_; }

 protected:
  std::string validity_;
  T value_;
  T default_value_;
};

extern template class singleton_argument<std::string>;
extern template class singleton_argument<int>;
extern template class singleton_argument<double>;
extern template class singleton_argument<bool>;
extern template class singleton_argument<long long>;
extern template class singleton_argument<unsigned int>;

}  // namespace cmdvelk

#endif
