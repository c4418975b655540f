/*
 * Reads a command line word by word and hands each one, with the words after it, to the top-level
 * argument that claims it. The words sit reversed in one vector that the parser and the arguments
 * share, so the next word is at the back and each side takes words off that end. Help words and
 * "info" are handled between claims and end the parse early. The usage text is built from the same
 * argument list, so it follows whatever the tree holds.
 */
#include <velk/cmdline/argument_parser.hpp>

#include <velk/cmdline/list_argument.hpp>
#include <velk/cmdline/write_velk.hpp>
#include <velk/cmdline/write_velk_flags.hpp>

#include <cstddef>
#include <iomanip>
#include <sstream>

namespace cmdvelk {

namespace {

// "  name" padded to 12 columns, then "  description".
void write_two_columns(velk::callbacks::writer& w, const std::string& name,
                       const std::string& description) {
  // The width is a minimum and cuts nothing: "  help" gets six blanks, while "
  // generate_quantities" has 21 characters and pushes its description to the right.
  std::stringstream line;
  line << std::setw(12) << std::left << ("  " + name) << "  " + description;
  w(line.str());
}

}  // namespace

int argument_parser::parse_args(int argc, const char* argv[],
                                velk::callbacks::writer& info,
                                velk::callbacks::writer& err) {
  if (argc <= 1) {
    print_usage(info, argc == 1 ? argv[0] : nullptr);
    return 64;
  }

  // Reversed, so that taking the next word is a cheap pop_back: for "id=3 data" the vector holds
  // "data", "id=3".
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc - 1));
  for (int i = argc - 1; i > 0; --i)
    args.emplace_back(argv[i]);

  help_flag_ = false;
  std::vector<argument*> unparsed = arguments_;
  bool valid = true;
  const auto* methods = arguments_.empty()
                            ? nullptr
                            : dynamic_cast<list_argument*>(arguments_.front());

  std::string name;
  std::string value;
  while (!args.empty()) {
    std::string word = args.back();

    if (!method_flag_ && methods != nullptr) {
      for (const auto& method : methods->values()) {
        if (method->name() == word) {
          word = "method=" + word;
          // The expanded word must go back into args, because the argument is handed args and not
          // the local copy.
          args.back() = word;
          break;
        }
      }
    }

    argument::split_arg(word, name, value);
    // Set before the value is checked, so a bad method value fails through valid and does not also
    // report a missing method.
    if (name == "method")
      method_flag_ = true;

    bool claimed = false;
    for (auto it = unparsed.begin(); it != unparsed.end(); ++it) {
      argument* candidate = *it;
      const bool whole_word = candidate->name() == word;
      if (!whole_word && candidate->name() != name)
        continue;
      // A bare group name such as "data" is used up here, while "id=3" stays in args for the
      // argument to take its value from.
      if (whole_word)
        args.pop_back();
      // The &= does not short-circuit, so later arguments are still parsed after one has failed.
      valid &= candidate->parse_args(args, info, err, help_flag_);
      // Erasing invalidates the iterator, so the loop has to end here. A second "id=..." then
      // finds no claimant and is reported below.
      unparsed.erase(it);
      claimed = true;
      break;
    }

    if (word == "help") {
      help_flag_ = true;
      args.clear();
    } else if (word == "help-all") {
      for (argument* top : arguments_)
        top->print_help(info, 1, true);
      help_flag_ = true;
      args.clear();
    } else if (word == "info") {
      help_flag_ = true;
      write_velk(info);
      write_velk_flags(info);
      return 0;
    }

    // Tested before claimed, because no top-level argument is called "help" and the word would
    // otherwise be reported as mistyped.
    if (help_flag_) {
      print_usage(info, argv[0]);
      return 0;
    }

    if (!claimed) {
      err(word + " is either mistyped or misplaced.");
      if (word == "opencl")
        err("Re-compile the model with VELK_OPENCL to use OpenCL CmdVelk "
            "arguments.");
      std::vector<std::string> paths;
      for (argument* top : arguments_)
        top->find_arg(name, "", paths);
      if (!paths.empty()) {
        err("Perhaps you meant one of the following valid configurations?");
        for (const std::string& path : paths)
          err("  " + path);
      }
      valid = false;
      break;
    }
  }

  if (!method_flag_)
    err("A method must be specified!");
  return valid && method_flag_ ? 0 : 64;
}

void argument_parser::print_usage(velk::callbacks::writer& w,
                                  const char* executable) {
  const std::string exe = executable != nullptr ? executable : "";
  w("Usage: " + exe + " <arg1> <subarg1_1> ... <subarg1_m>" +
    " ... <arg_n> <subarg_n_1> ... <subarg_n_m>");
  w();
  w("Begin by selecting amongst the following inference methods and "
    "diagnostics,");
  if (const auto* methods =
          arguments_.empty() ? nullptr
                             : dynamic_cast<list_argument*>(arguments_.front()))
    for (const auto& method : methods->values())
      write_two_columns(w, method->name(), method->description());
  w();
  w("Or see help information with");
  write_two_columns(w, "help", "Prints help");
  write_two_columns(w, "help-all", "Prints entire argument tree");
  w();
  w("Additional configuration available by specifying");
  // Entry 0 is the method list, whose entries were written above.
  for (std::size_t i = 1; i < arguments_.size(); ++i)
    write_two_columns(w, arguments_[i]->name(), arguments_[i]->description());
  w();
  w("See " + exe + " <arg1> [ help | help-all ] " +
    "for details on individual arguments.");
  w();
}

void argument_parser::print(velk::callbacks::writer& w,
                            const std::string& prefix) {
  for (argument* top : arguments_)
    top->print(w, 0, prefix);
}

void argument_parser::print(velk::callbacks::structured_writer& w) {
  for (argument* top : arguments_)
    top->print(w);
}

argument* argument_parser::arg(const std::string& name) {
  for (argument* top : arguments_)
    if (top->name() == name)
      return top;
  return nullptr;
}

}  // namespace cmdvelk
