#ifndef VELK_CMDLINE_ARGUMENT_PARSER_HPP
#define VELK_CMDLINE_ARGUMENT_PARSER_HPP

#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/cmdline/argument.hpp>

#include <string>
#include <vector>

namespace cmdvelk {

// Turns the words of a command line into settings of the argument tree.
// Each word goes to the first top-level argument that claims it, by the
// whole word or by its name part; each top-level argument claims at most
// once. Until a method is seen, a bare method name stands for
// "method=<name>". Borrows the top-level arguments, whose first entry must
// be the method list.
class argument_parser {
 public:
  explicit argument_parser(std::vector<argument*>& arguments)
      : arguments_(arguments) {}

  // Parses argv[1] to argv[argc - 1]. Returns 0 when a method was parsed or
  // a help word or "info" was handled (help_flag() tells which), and 64 for
  // no words (the usage is printed on `info`), a word nothing claims, an
  // invalid value or no method. Help, usage and info go to `info`, every
  // error to `err`.
  int parse_args(int argc, const char* argv[], velk::callbacks::writer& info,
                 velk::callbacks::writer& err);

  void print_usage(velk::callbacks::writer& w, const char* executable);

  // The parsed tree, one "name = value" line per setting.
  void print(velk::callbacks::writer& w, const std::string& prefix = "");

  // The parsed tree as members of the open record, for the configuration
  // file.
  void print(velk::callbacks::structured_writer& w);

  // The top-level argument called `name`, or null.
  argument* arg(const std::string& name);

  bool help_flag() const { return help_flag_; }
  bool method_flag() const { return method_flag_; }

 private:
  std::vector<argument*>& arguments_;
  bool help_flag_ = false;
  bool method_flag_ = false;
};

}  // namespace cmdvelk

#endif
