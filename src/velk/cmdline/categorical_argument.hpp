#ifndef VELK_CMDLINE_CATEGORICAL_ARGUMENT_HPP
#define VELK_CMDLINE_CATEGORICAL_ARGUMENT_HPP

#include <velk/cmdline/argument.hpp>

#include <memory>
#include <string>
#include <vector>

namespace cmdvelk {

// A named group of sub-arguments, in the order they print and match. Owns
// its sub-arguments.
class categorical_argument : public argument {
 public:
  using argument::argument;

  void print(velk::callbacks::writer& w, int depth,
             const std::string& prefix) override;
  void print(velk::callbacks::structured_writer& w) override;
  void print_help(velk::callbacks::writer& w, int depth, bool recurse) override;

  // Hands each word to the first sub-argument named by the whole word (the
  // word is consumed here) or by its name part (the sub-argument consumes
  // it). Returns true, leaving the word, when no sub-argument knows it; false
  // without a message for a name=value word naming this group itself.
  bool parse_args(std::vector<std::string>& args, velk::callbacks::writer& info,
                  velk::callbacks::writer& err, bool& help_flag) override;

  void find_arg(const std::string& name, const std::string& prefix,
                std::vector<std::string>& valid_paths) override;

  // The first sub-argument called `name`, or null.
  argument* arg(const std::string& name) override;

  const std::vector<std::unique_ptr<argument>>& subarguments() const {
    return subarguments_;
  }

 protected:
  template <typename Arg>
  Arg* add(std::unique_ptr<Arg> child) {
    Arg* raw = child.get();
    subarguments_.push_back(std::move(child));
    return raw;
  }

  std::vector<std::unique_ptr<argument>> subarguments_;
};

}  // namespace cmdvelk

#endif
