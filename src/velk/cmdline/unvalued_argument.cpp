/*
 * Prints a bare word's name and description as help, and answers a help word found at the back of
 * the list.
 */
#include <velk/cmdline/unvalued_argument.hpp>

namespace cmdvelk {

void unvalued_argument::print_help(velk::callbacks::writer& w, int depth,
                                   bool /*recurse*/) {
  w(indent(depth) + name_);
  w(indent(depth + 1) + description_);
  w();
}

bool unvalued_argument::parse_args(std::vector<std::string>& args,
                                   velk::callbacks::writer& info,
                                   velk::callbacks::writer& /*err*/,
                                   bool& help_flag) {
  // back() on an empty vector is undefined, so this returns first.
  if (args.empty())
    return true;
  if (is_help_word(args.back()))
    answer_help(args, info, help_flag, false);
  return true;
}

}  // namespace cmdvelk
