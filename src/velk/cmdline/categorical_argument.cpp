/*
 * Implements a named node of the argument tree by passing each operation on to its children in the
 * order they were added. Printing, help and path search recurse downwards. Parsing treats args as
 * a stack whose back is the next word: a group consumes what its children know and leaves the rest
 * for its caller.
 */
#include <velk/cmdline/categorical_argument.hpp>

#include <cstddef>

namespace cmdvelk {

void categorical_argument::print(velk::callbacks::writer& w, int depth,
                                 const std::string& prefix) {
  // The prefix stays in front of the indentation and is handed down unchanged; only the depth
  // grows.
  w(prefix + indent(depth) + name_);
  for (const auto& child : subarguments_)
    child->print(w, depth + 1, prefix);
}

void categorical_argument::print(velk::callbacks::structured_writer& w) {
  w.begin_record(name_);
  // Children write between begin_record and end_record, so a nested group becomes a nested record.
  for (const auto& child : subarguments_)
    child->print(w);
  w.end_record();
}

void categorical_argument::print_help(velk::callbacks::writer& w, int depth,
                                      bool recurse) {
  const std::string head = indent(depth);
  const std::string body = head + indent(1);
  w(head + name_);
  w(body + description_);
  if (subarguments_.empty()) {
    w();
    return;
  }
  std::string names;
  for (std::size_t i = 0; i < subarguments_.size(); ++i) {
    if (i > 0)
      names += ", ";
    names += subarguments_[i]->name();
  }
  w(body + "Valid subarguments: " + names);
  w();
  if (recurse)
    for (const auto& child : subarguments_)
      child->print_help(w, depth + 1, true);
}

bool categorical_argument::parse_args(std::vector<std::string>& args,
                                      velk::callbacks::writer& info,
                                      velk::callbacks::writer& err,
                                      bool& help_flag) {
  std::string name;
  std::string value;
  while (!args.empty()) {
    const std::string word = args.back();
    // Help words are tested before any name, so a sub-argument called help could not be reached.
    if (is_help_word(word)) {
      answer_help(args, info, help_flag, word == "help-all");
      return true;
    }
    split_arg(word, name, value);
    if (name == name_)
      return false;

    argument* child = nullptr;
    bool whole_word = false;
    // For thin=5 only the name part matches, and the word stays for the child to read; for adapt
    // the whole word matches and is removed below.
    for (const auto& candidate : subarguments_) {
      if (candidate->name() == word) {
        child = candidate.get();
        whole_word = true;
        break;
      }
      if (candidate->name() == name) {
        child = candidate.get();
        break;
      }
    }
    if (child == nullptr)
      return true;

    // Counted before the removal, so a child entered by its whole word that reads nothing more
    // still counts as progress: 3 words have become 2.
    const std::size_t remaining = args.size();
    if (whole_word)
      args.pop_back();
    if (!child->parse_args(args, info, err, help_flag))
      return false;
    // A sub-argument that took nothing leaves the word to an ancestor; going
    // round again would meet the same word forever.
    if (args.size() == remaining && !args.empty() && args.back() == word)
      return true;
  }
  return true;
}

void categorical_argument::find_arg(const std::string& name,
                                    const std::string& prefix,
                                    std::vector<std::string>& valid_paths) {
  // Collects every match instead of stopping at the first. Searching variational for adapt with an
  // empty prefix gives "variational adapt".
  if (name == name_)
    valid_paths.push_back(prefix + name_);
  const std::string child_prefix = prefix + name_ + " ";
  for (const auto& child : subarguments_)
    child->find_arg(name, child_prefix, valid_paths);
}

argument* categorical_argument::arg(const std::string& name) {
  // Looks at direct children only; deeper settings are reached by calling arg on each level.
  for (const auto& child : subarguments_)
    if (child->name() == name)
      return child.get();
  return nullptr;
}

}  // namespace cmdvelk
