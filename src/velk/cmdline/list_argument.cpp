/*
 * Handles a choice among named values in printing, help, parsing and lookup. Parsing moves the
 * cursor, and the printing and arg() calls that follow go to the value it points at, whereas help
 * and find_arg walk all the values, chosen or not.
 */
#include <velk/cmdline/list_argument.hpp>

#include <cstddef>

namespace cmdvelk {

void list_argument::print(velk::callbacks::writer& w, int depth,
                          const std::string& prefix) {
  valued_argument::print(w, depth, prefix);
  selected().print(w, depth + 1, prefix);
}

void list_argument::print(velk::callbacks::structured_writer& w) {
  w.begin_record(name_);
  w.write("value", print_value());
  selected().print(w);
  w.end_record();
}

void list_argument::print_help(velk::callbacks::writer& w, int depth,
                               bool recurse) {
  // Must precede the base call, which is given the default text this way. The base gets false for
  // recurse because the loop below visits the values itself.
  default_ = values_.at(default_cursor_)->name();
  valued_argument::print_help(w, depth, false);
  if (recurse)
    for (const auto& value : values_)
      value->print_help(w, depth + 1, true);
}

bool list_argument::parse_args(std::vector<std::string>& args,
                               velk::callbacks::writer& info,
                               velk::callbacks::writer& err, bool& help_flag) {
  // Words are taken from the back of args. True with the word still there means it was not meant
  // for this argument, so the caller can offer it elsewhere; help and a refused value return
  // false.
  if (args.empty())
    return true;
  const std::string word = args.back();
  if (is_help_word(word)) {
    answer_help(args, info, help_flag, word == "help-all");
    return false;
  }
  std::string name;
  std::string value;
  split_arg(word, name, value);
  if (name != name_)
    return true;
  args.pop_back();
  // The first value with a matching name wins. The cursor moves before that value parses the
  // remaining words, so the selection stands even if that parse returns false.
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (values_[i]->name() == value) {
      cursor_ = static_cast<int>(i);
      return values_[i]->parse_args(args, info, err, help_flag);
    }
  }
  reject_value(value, args, err);
  return false;
}

void list_argument::find_arg(const std::string& name, const std::string& prefix,
                             std::vector<std::string>& valid_paths) {
  if (name == name_)
    valid_paths.push_back(prefix + name_ + "=<list_element>");
  // Paths into a value carry the choice that leads to it: for prefix "a=b " and a list named c,
  // its values get the prefix "a=b c=".
  const std::string value_prefix = prefix + name_ + "=";
  for (const auto& value : values_)
    value->find_arg(name, value_prefix, valid_paths);
}

argument* list_argument::arg(const std::string& name) {
  argument& chosen = selected();
  return chosen.name() == name ? &chosen : nullptr;
}

std::string list_argument::print_valid() {
  std::string valid = " ";
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (i > 0)
      valid += ", ";
    valid += values_[i]->name();
  }
  return valid;
}

}  // namespace cmdvelk
