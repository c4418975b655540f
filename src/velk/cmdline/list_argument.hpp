#ifndef VELK_CMDLINE_LIST_ARGUMENT_HPP
#define VELK_CMDLINE_LIST_ARGUMENT_HPP

#include <velk/cmdline/valued_argument.hpp>

#include <memory>
#include <string>
#include <vector>

namespace cmdvelk {

// A choice of exactly one of its values (groups or bare words), selected by
// name=value. Owns its values; the cursor alone tracks the selection, and
// only the selected value prints itself or is handed out by arg().
class list_argument : public valued_argument {
 public:
  list_argument(const std::string& name, const std::string& description)
      : valued_argument(name, description) {
    value_type_ = "list element";
  }

  void print(velk::callbacks::writer& w, int depth,
             const std::string& prefix) override;
  void print(velk::callbacks::structured_writer& w) override;
  // Fills in the default text from the default value first.
  void print_help(velk::callbacks::writer& w, int depth, bool recurse) override;

  // Consumes name=value, selects the named value and lets it parse the words
  // that follow. A value that names nothing is reported on `err`.
  bool parse_args(std::vector<std::string>& args, velk::callbacks::writer& info,
                  velk::callbacks::writer& err, bool& help_flag) override;

  void find_arg(const std::string& name, const std::string& prefix,
                std::vector<std::string>& valid_paths) override;

  // The selected value when it is called `name`, else null.
  argument* arg(const std::string& name) override;

  std::string print_value() override { return value(); }
  std::string print_valid() override;
  bool is_default() override { return cursor_ == default_cursor_; }

  // The name of the selected value.
  std::string value() const { return values_.at(cursor_)->name(); }

  const std::vector<std::unique_ptr<argument>>& values() const {
    return values_;
  }

 protected:
  // Appends a value; the first one added with `is_default` becomes both the
  // default and the current selection.
  template <typename Arg>
  Arg* add(std::unique_ptr<Arg> value, bool is_default = false) {
    Arg* raw = value.get();
    values_.push_back(std::move(value));
    if (is_default)
      cursor_ = default_cursor_ = static_cast<int>(values_.size()) - 1;
    return raw;
  }

  int cursor_ = 0;
  int default_cursor_ = 0;
  std::vector<std::unique_ptr<argument>> values_;

 private:
  argument& selected() { return *values_.at(cursor_); }
};

}  // namespace cmdvelk

#endif
