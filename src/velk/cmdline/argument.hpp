#ifndef VELK_CMDLINE_ARGUMENT_HPP
#define VELK_CMDLINE_ARGUMENT_HPP

#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace cmdvelk {

// A node of the command-line argument tree. Every node prints itself as
// "name = value" lines and as keyed records, prints its help, consumes its
// own words from the command line, reports the full paths of the nodes with
// a given name, and hands out a child by name.
//
// Word protocol of parse_args: `args` holds the remaining words in reverse
// order, so its back is the next word; a node consumes a word by popping it.
// The result is false on an error (already reported on `err`). A help word
// ends parsing: the node that meets it prints its help on `info`, sets
// `help_flag` and clears `args`.
class argument {
 public:
  argument() = default;
  argument(const std::string& name, const std::string& description)
      : name_(name), description_(description) {}
  virtual ~argument() = default;
  argument(const argument&) = delete;
  argument& operator=(const argument&) = delete;

  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }

  // Text form: one line per node, indented by depth, each line after
  // `prefix`.
  virtual void print(velk::callbacks::writer& w, int depth,
                     const std::string& prefix) = 0;
  // Record form, for the configuration file.
  virtual void print(velk::callbacks::structured_writer& w) = 0;
  virtual void print_help(velk::callbacks::writer& w, int depth,
                          bool recurse) = 0;

  virtual bool parse_args(std::vector<std::string>& /*args*/,
                          velk::callbacks::writer& /*info*/,
                          velk::callbacks::writer& /*err*/,
                          bool& /*help_flag*/) {
    return true;
  }

  // Appends prefix + name when this node is called `name`.
  virtual void find_arg(const std::string& name, const std::string& prefix,
                        std::vector<std::string>& valid_paths) {
    if (name == name_)
      valid_paths.push_back(prefix + name_);
  }

  // The child called `name`, or null.
  virtual argument* arg(const std::string& /*name*/) { return nullptr; }

  // Splits a word at its first '=': "a=b=c" gives "a" and "b=c", a word
  // without '=' gives itself and an empty value.
  static void split_arg(const std::string& word, std::string& name,
                        std::string& value);

 protected:
  static bool is_help_word(const std::string& word) {
    return word == "help" || word == "help-all";
  }

  // A help word ends parsing: prints this node's help at depth 0, sets the
  // flag and drops the remaining words.
  void answer_help(std::vector<std::string>& args,
                   velk::callbacks::writer& info, bool& help_flag,
                   bool recurse) {
    print_help(info, 0, recurse);
    help_flag = true;
    args.clear();
  }

  std::string indent(int depth) const {
    return std::string(
        static_cast<std::size_t>(depth > 0 ? depth * indent_width_ : 0), ' ');
  }

  std::string name_;
  std::string description_;
  int indent_width_ = 2;
};

}  // namespace cmdvelk

#endif
