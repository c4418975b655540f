// The generic behaviour of the argument nodes: printing, records, help,
// parsing words, paths for suggestions, lookups and ownership.

#include "cmdline_harness.hpp"

#include <velk/cmdline/arg_single_int_pos.hpp>
#include <velk/cmdline/arg_single_string.hpp>
#include <velk/cmdline/arguments/arg_data.hpp>
#include <velk/cmdline/arguments/arg_method.hpp>
#include <velk/cmdline/arguments/arg_sample.hpp>
#include <velk/cmdline/categorical_argument.hpp>
#include <velk/cmdline/list_argument.hpp>
#include <velk/cmdline/unvalued_argument.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cmdvelk::argument;
using velk::callbacks::stream_writer;

// Test doubles that expose the protected builders.
class group : public cmdvelk::categorical_argument {
 public:
  using categorical_argument::categorical_argument;
  // Gives the tests access to the inherited add. Ownership moves into the group, and the returned
  // raw pointer is the one add hands back.
  template <typename Arg>
  Arg* child(std::unique_ptr<Arg> arg) {
    return add(std::move(arg));
  }
};

// A list whose add and cursor_ can be reached from a test. cursor_ is an index into the values in
// the order they were added, so 0 is the first option.
class choice : public cmdvelk::list_argument {
 public:
  using list_argument::list_argument;
  // Passing is_default as true makes the new value both the default and the one selected until a
  // word chooses another. In make_box this is square, although round is added first.
  template <typename Arg>
  Arg* option(std::unique_ptr<Arg> arg, bool is_default = false) {
    return add(std::move(arg), is_default);
  }
  // Writes the index with no range check, so a test can point the list outside its values, such as
  // at 2 in a list of two.
  void set_cursor(int cursor) { cursor_ = cursor; }
};

// A small tree: box { size=<int>, shape = round | square { side=<int> } }.
std::unique_ptr<group> make_box() {
  // Each call builds a separate tree, so a parse in one test cannot change what another test sees.
  auto box = std::make_unique<group>("box", "A box");
  box->child(std::make_unique<cmdvelk::arg_single_int_pos>("size", "Size", 3));
  auto shape = std::make_unique<choice>("shape", "Shape of the box");
  shape->option(std::make_unique<cmdvelk::unvalued_argument>("round", "Round"));
  auto square = std::make_unique<group>("square", "Square");
  square->child(
      std::make_unique<cmdvelk::arg_single_int_pos>("side", "Side", 2));
  // The group has received its child before this move; afterwards the local pointer is null. The
  // default is the second option on purpose of the checks below: a list that fell back to its
  // first value would print round instead of square.
  shape->option(std::move(square), true);
  box->child(std::move(shape));
  return box;
}

// parse_args takes its next word from the back of the vector, so a command line must be turned
// round first. {"size=4", "shape=round"} becomes {"shape=round", "size=4"}, and size=4 is parsed
// first. The same function turns an expected remainder into the order in which parse_args leaves
// it.
std::vector<std::string> reversed(std::vector<std::string> words) {
  return std::vector<std::string>(words.rbegin(), words.rend());
}

// Collects what one parse writes. The string streams are declared before the writers bound to
// them, because members are built in declaration order and destroyed in reverse; swapping them
// would bind a writer to a stream that does not exist yet. help starts false and is raised by
// parse_args when it meets a help word.
struct sink {
  std::ostringstream info_text;
  std::ostringstream err_text;
  stream_writer info{info_text};
  stream_writer err{err_text};
  bool help = false;
};

// Prints the node with an empty prefix. Each depth level adds two spaces, so depth 2 starts the
// first line four spaces in.
std::string text_of(argument& arg, int depth = 0) {
  std::ostringstream out;
  stream_writer w(out);
  arg.print(w, depth, "");
  return out.str();
}

// With recurse false only the node's own block is printed, which still names its direct children;
// with true the blocks of the nodes below follow, each level two spaces deeper.
std::string help_of(argument& arg, bool recurse) {
  std::ostringstream out;
  stream_writer w(out);
  arg.print_help(w, 0, recurse);
  return out.str();
}

// Only the first equals sign separates, so "file=a=b" keeps "a=b" whole as its value. A word
// without a sign is all name, and "=5" has an empty name.
TEST(argument, split_arg_cuts_at_the_first_equals_sign) {
  const struct {
    const char* word;
    const char* name;
    const char* value;
  } cases[] = {
      {"thin=5", "thin", "5"}, {"file=a=b", "file", "a=b"},
      {"adapt", "adapt", ""},  {"file=", "file", ""},
      {"=5", "", "5"},         {"", "", ""},
  };
  for (const auto& c : cases) {
    // Both outputs start with text that must disappear. For "adapt" the value has to be cleared to
    // empty, so a split that left the output untouched when no sign is found would fail here.
    std::string name = "stale";
    std::string value = "stale";
    argument::split_arg(c.word, name, value);
    EXPECT_EQ(c.name, name) << c.word;
    EXPECT_EQ(c.value, value) << c.word;
  }
  // The same string is passed as input and as the name output. The split must not overwrite the
  // name before it has finished reading the value, or "b" would be lost.
  std::string word = "a=b";
  std::string value;
  argument::split_arg(word, word, value);
  EXPECT_EQ("a", word);
  EXPECT_EQ("b", value);
}

// A list prints its selected value on its own line and then the value's node one level deeper,
// which puts side at six spaces: box, shape, square, side.
TEST(argument, text_print_indents_and_marks_defaults) {
  auto box = make_box();
  EXPECT_EQ(
      "box\n"
      "  size = 3 (Default)\n"
      "  shape = square (Default)\n"
      "    square\n"
      "      side = 2 (Default)\n",
      text_of(*box));

  sink s;
  std::vector<std::string> args = reversed({"size=4", "shape=round"});
  ASSERT_TRUE(box->parse_args(args, s.info, s.err, s.help));
  // Words that find an owner are removed from the vector, so an empty vector means that both were
  // used.
  EXPECT_TRUE(args.empty());
  // An unvalued value prints nothing below its list.
  EXPECT_EQ(
      "    box\n"
      "      size = 4\n"
      "      shape = round\n",
      text_of(*box, 2));

  // The prefix goes in front of the indentation, not after it: a child at depth 1 prints as "> "
  // followed by two spaces and its name.
  std::ostringstream out;
  stream_writer w(out);
  box->print(w, 0, "> ");
  EXPECT_EQ("> box\n>   size = 4\n>   shape = round\n", out.str());
}

// The default mark depends on the current value, not on whether a word set it. size=3 equals the
// default 3, so it prints exactly as in an untouched tree.
TEST(argument, explicit_default_still_prints_as_default) {
  auto box = make_box();
  sink s;
  std::vector<std::string> args = reversed({"size=3", "shape=square"});
  ASSERT_TRUE(box->parse_args(args, s.info, s.err, s.help));
  EXPECT_EQ(
      "box\n"
      "  size = 3 (Default)\n"
      "  shape = square (Default)\n"
      "    square\n"
      "      side = 2 (Default)\n",
      text_of(*box));
}

// In record form a list opens a record under its own name, writes the selected name under the key
// "value", and then lets the selected node write itself. The three closing events belong to
// square, shape and box, in that order.
TEST(argument, record_print_nests_groups_and_lists) {
  auto box = make_box();
  velk_test::recording_structured_writer w;
  box->print(w);
  EXPECT_EQ((std::vector<std::string>{"begin box", "int size 3", "begin shape",
                                      "string value square", "begin square",
                                      "int side 2", "end", "end", "end"}),
            w.events);

  sink s;
  std::vector<std::string> args = reversed({"shape=round"});
  ASSERT_TRUE(box->parse_args(args, s.info, s.err, s.help));
  // A second recorder keeps the events of this print apart from the first. round writes no record
  // of its own, so only shape and box are closed.
  velk_test::recording_structured_writer after;
  box->print(after);
  EXPECT_EQ((std::vector<std::string>{"begin box", "int size 3", "begin shape",
                                      "string value round", "end", "end"}),
            after.events);
}

// Recursive help covers every value of a list, not just the selected one: round gets a block
// although square is selected. Each block ends with an empty line, which the expected text
// includes.
TEST(argument, help_lists_subarguments_and_recurses_on_request) {
  auto box = make_box();
  EXPECT_EQ(
      "box\n"
      "  A box\n"
      "  Valid subarguments: size, shape\n"
      "\n",
      help_of(*box, false));
  EXPECT_EQ(
      "box\n"
      "  A box\n"
      "  Valid subarguments: size, shape\n"
      "\n"
      "  size=<int>\n"
      "    Size\n"
      "    Valid values: 0 < size\n"
      "    Defaults to 3\n"
      "\n"
      "  shape=<list element>\n"
      "    Shape of the box\n"
      "    Valid values: round, square\n"
      "    Defaults to square\n"
      "\n"
      "    round\n"
      "      Round\n"
      "\n"
      "    square\n"
      "      Square\n"
      "      Valid subarguments: side\n"
      "\n"
      "      side=<int>\n"
      "        Side\n"
      "        Valid values: 0 < side\n"
      "        Defaults to 2\n"
      "\n",
      help_of(*box, true));

  // Without children the line of valid subarguments is left out altogether, and asking for
  // recursion adds nothing.
  group empty("nothing", "Has no subarguments");
  EXPECT_EQ("nothing\n  Has no subarguments\n\n", help_of(empty, true));
}

// Help describes what the list would be without any words, so it names square even though the
// cursor now stands on round. Printing the tree, in contrast, follows the cursor.
TEST(argument, list_help_shows_the_default_even_after_a_choice) {
  auto box = make_box();
  sink s;
  std::vector<std::string> args = reversed({"shape=round"});
  ASSERT_TRUE(box->parse_args(args, s.info, s.err, s.help));
  // arg returns the base type. The cast holds because make_box builds shape as a choice, which
  // derives from list_argument.
  auto* shape = static_cast<cmdvelk::list_argument*>(box->arg("shape"));
  EXPECT_EQ(
      "shape=<list element>\n"
      "  Shape of the box\n"
      "  Valid values: round, square\n"
      "  Defaults to square\n"
      "\n",
      help_of(*shape, false));
}

// Parsing inside one group: the real sampling group.
struct group_parse_case {
  const char* label;
  // Given in command-line order; the test reverses them before parsing.
  std::vector<std::string> words;
  // False does not imply a message: a group given a value and a group meeting its own name both
  // return false with err empty.
  bool result;
  std::vector<std::string> left;  // remaining words, next first
  std::string err;
  std::string printed_line;  // a line the group prints afterwards
};

// The result and the remaining words must be read together. True with words left means that the
// next word belongs to nobody in this group. False with words left means that the group declined
// the word, while a refused value reports on err, returns false and empties the vector, so nothing
// after it is parsed.
TEST(argument, group_parse_walks_words_to_their_owners) {
  const std::vector<group_parse_case> cases = {
      {"whole word selects a group, name part a value",
       {"adapt", "delta=0.9", "num_warmup=10"},
       true,
       {},
       "",
       "  num_warmup = 10"},
      {"a word no node knows is left for the caller",
       {"thin=2", "id=3", "thin=4"},
       true,
       {"id=3", "thin=4"},
       "",
       "  thin = 2"},
      {"a bare singleton name changes nothing",
       {"num_samples", "thin=3"},
       true,
       {},
       "",
       "  num_samples = 1000 (Default)"},
      {"a group given a value fails without a message",
       {"adapt=1", "thin=3"},
       false,
       {"adapt=1", "thin=3"},
       "",
       "  thin = 1 (Default)"},
      {"the group's own name ends its parse",
       {"thin=2", "sample", "thin=3"},
       false,
       {"sample", "thin=3"},
       "",
       "  thin = 2"},
      {"an invalid value drops every remaining word",
       {"thin=0", "num_samples=5"},
       false,
       {},
       "0 is not a valid value for \"thin\"\n  Valid values: 0 < thin\n",
       "  num_samples = 1000 (Default)"},
      {"an empty numeric value is invalid",
       {"num_samples="},
       false,
       {},
       " is not a valid value for \"num_samples\"\n"
       "  Valid values: 0 <= num_samples\n",
       "  num_samples = 1000 (Default)"},
      {"a list value that names nothing",
       {"algorithm=hmc", "metric=foo", "stepsize=2"},
       false,
       {},
       "foo is not a valid value for \"metric\"\n"
       "  Valid values: unit_e, diag_e, dense_e\n",
       "      metric = diag_e (Default)"},
      {"an empty list value names nothing",
       {"algorithm="},
       false,
       {},
       " is not a valid value for \"algorithm\"\n"
       "  Valid values: hmc, fixed_param\n",
       "  algorithm = hmc (Default)"},
      {"sub-arguments of a chosen value follow it",
       {"algorithm=hmc", "engine=static", "int_time=3", "num_chains=2"},
       true,
       {},
       "",
       "          int_time = 3"},
      {"a refused value keeps the previous one",
       {"thin=4", "thin=-1"},
       false,
       {},
       "-1 is not a valid value for \"thin\"\n  Valid values: 0 < thin\n",
       "  thin = 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new group for each case, since parsed values stay in the nodes and would show up in the
    // next case's printed line.
    cmdvelk::arg_sample sample;
    sink s;
    std::vector<std::string> args = reversed(c.words);
    EXPECT_EQ(c.result, sample.parse_args(args, s.info, s.err, s.help));
    EXPECT_EQ(reversed(c.left), args);
    EXPECT_EQ(c.err, s.err_text.str());
    EXPECT_EQ("", s.info_text.str());
    EXPECT_FALSE(s.help);
    // The newline on both sides makes this a whole-line match that includes the indentation. "
    // thin = 2" therefore cannot be satisfied by "  thin = 20" or by a line of the same text at
    // another depth.
    EXPECT_NE(std::string::npos,
              text_of(sample).find("\n" + c.printed_line + "\n"))
        << text_of(sample);
  }
}

// A bare word inside a group takes no name=value word; the group must hand
// the word back instead of offering it to the same child forever.
TEST(argument, a_child_that_takes_nothing_leaves_the_word_to_the_caller) {
  group box("box", "A box");
  box.child(std::make_unique<cmdvelk::unvalued_argument>("lid", "A lid"));
  sink s;
  // lid=1 splits into a name that matches the child, but an unvalued node consumes no name=value
  // word. The group returns true with both words in place, so size=2 is not examined either.
  std::vector<std::string> args = reversed({"lid=1", "size=2"});
  EXPECT_TRUE(box.parse_args(args, s.info, s.err, s.help));
  EXPECT_EQ(reversed({"lid=1", "size=2"}), args);
  EXPECT_EQ("", s.err_text.str());
}

TEST(argument, string_values_take_any_text) {
  cmdvelk::arg_data data;
  sink s;
  std::vector<std::string> args = reversed({"file=a=b"});
  ASSERT_TRUE(data.parse_args(args, s.info, s.err, s.help));
  EXPECT_EQ("data\n  file = a=b\n", text_of(data));
  // Parsed into the same data object, so this word has to replace the value a=b left by the parse
  // above.
  args = reversed({"file="});
  ASSERT_TRUE(data.parse_args(args, s.info, s.err, s.help));
  EXPECT_EQ("data\n  file =  (Default)\n", text_of(data));
}

// A help word prints the node whose parse is active when the word is met. After "thin" that is the
// single value, after "algorithm=fixed_param" it is the chosen value, and as the first word it is
// the whole group.
TEST(argument, help_words_print_the_node_they_reach) {
  const struct {
    std::vector<std::string> words;
    bool result;
    std::string info;
  } cases[] = {
      {{"help", "thin=2"},
       true,
       "sample\n"
       "  Bayesian inference with Markov Chain Monte Carlo\n"
       "  Valid subarguments: num_samples, num_warmup, save_warmup, thin, "
       "adapt, algorithm, num_chains\n"
       "\n"},
      {{"thin", "help-all"},
       true,
       "thin=<int>\n"
       "  Period between saved samples\n"
       "  Valid values: 0 < thin\n"
       "  Defaults to 1\n"
       "\n"},
      // A list ends with false on a help word; the flag tells the two apart.
      {{"algorithm", "help"},
       false,
       "algorithm=<list element>\n"
       "  Sampling algorithm\n"
       "  Valid values: hmc, fixed_param\n"
       "  Defaults to hmc\n"
       "\n"},
      {{"algorithm=fixed_param", "help"},
       true,
       "fixed_param\n  Fixed Parameter Sampler\n\n"},
      {{"adapt", "help-all"},
       true,
       "adapt\n"
       "  Warmup Adaptation\n"
       "  Valid subarguments: engaged, gamma, delta, kappa, t0, init_buffer, "
       "term_buffer, window, save_metric\n"
       "\n"
       "  engaged=<boolean>\n"
       "    Adaptation engaged?\n"
       "    Valid values: [0, 1, false, true]\n"
       "    Defaults to true\n"
       "\n"
       "  gamma=<double>\n"
       "    Adaptation regularization scale\n"
       "    Valid values: 0 < gamma\n"
       "    Defaults to 0.05\n"
       "\n"
       "  delta=<double>\n"
       "    Adaptation target acceptance statistic\n"
       "    Valid values: 0.100000 <= delta <= 1.000000\n"
       "    Defaults to 0.8\n"
       "\n"
       "  kappa=<double>\n"
       "    Adaptation relaxation exponent\n"
       "    Valid values: 0 < kappa\n"
       "    Defaults to 0.75\n"
       "\n"
       "  t0=<double>\n"
       "    Adaptation iteration offset\n"
       "    Valid values: 0 < t0\n"
       "    Defaults to 10\n"
       "\n"
       "  init_buffer=<unsigned int>\n"
       "    Width of initial fast adaptation interval\n"
       "    Valid values: 0 <= init_buffer\n"
       "    Defaults to 75\n"
       "\n"
       "  term_buffer=<unsigned int>\n"
       "    Width of final fast adaptation interval\n"
       "    Valid values: 0 <= term_buffer\n"
       "    Defaults to 50\n"
       "\n"
       "  window=<unsigned int>\n"
       "    Initial width of slow adaptation interval\n"
       "    Valid values: 0 < window\n"
       "    Defaults to 25\n"
       "\n"
       "  save_metric=<boolean>\n"
       "    Save metric as JSON?\n"
       "    Valid values: [0, 1, false, true]\n"
       "    Defaults to false\n"
       "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.front() + " " + c.words.back());
    cmdvelk::arg_sample sample;
    sink s;
    std::vector<std::string> args = reversed(c.words);
    EXPECT_EQ(c.result, sample.parse_args(args, s.info, s.err, s.help));
    // The flag is what callers must check: the return value differs between nodes, as the bare
    // algorithm case shows.
    EXPECT_TRUE(s.help);
    // A help word also discards what follows it. In the first case thin=2 is gone from the vector
    // without having been parsed.
    EXPECT_TRUE(args.empty());
    EXPECT_EQ(c.info, s.info_text.str());
    EXPECT_EQ("", s.err_text.str());
  }
}

// The search covers every value of every list on the way, selected or not, so one name can yield
// several paths. A list on the way adds name=value, a group adds its bare name, and the match
// itself ends the path, with its type in angle brackets if it takes a value.
TEST(argument, find_arg_reports_every_path_to_a_name) {
  cmdvelk::arg_method method;
  const struct {
    const char* name;
    std::vector<std::string> paths;
  } cases[] = {
      {"delta", {"method=sample adapt delta=<double>"}},
      {"adapt", {"method=sample adapt", "method=variational adapt"}},
      {"metric", {"method=sample algorithm=hmc metric=<list_element>"}},
      {"dense_e", {"method=sample algorithm=hmc metric=dense_e"}},
      {"max_depth",
       {"method=sample algorithm=hmc engine=nuts max_depth=<int>"}},
      {"window", {"method=sample adapt window=<unsigned int>"}},
      {"method", {"method=<list_element>"}},
      {"laplace", {"method=laplace"}},
      {"history_size",
       {"method=optimize algorithm=lbfgs history_size=<int>",
        "method=pathfinder history_size=<int>"}},
      {"algorithm",
       {"method=sample algorithm=<list_element>",
        "method=optimize algorithm=<list_element>",
        "method=variational algorithm=<list_element>"}},
      {"nothing_has_this_name", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> paths;
    // Starts with an empty path, and results are appended to the vector in tree order. The
    // comparison below depends on that order, and an unknown name leaves the vector empty.
    method.find_arg(c.name, "", paths);
    EXPECT_EQ(c.paths, paths) << c.name;
  }
}

// A group looks only among its direct children, so side, which sits below shape and square, is not
// found from box. A list answers only to the name of its selected value, so round is null until it
// is chosen.
TEST(argument, lookups_reach_only_the_selected_value) {
  auto box = make_box();
  auto* shape = static_cast<cmdvelk::list_argument*>(box->arg("shape"));
  ASSERT_NE(nullptr, shape);
  EXPECT_EQ(nullptr, box->arg("side"));
  EXPECT_EQ(nullptr, shape->arg("round"));
  ASSERT_NE(nullptr, shape->arg("square"));
  EXPECT_NE(nullptr, shape->arg("square")->arg("side"));
  EXPECT_EQ("square", shape->value());

  sink s;
  std::vector<std::string> args = reversed({"shape=round"});
  ASSERT_TRUE(box->parse_args(args, s.info, s.err, s.help));
  // The parse moved the selection, so the two answers swap. The shape pointer stays usable because
  // parsing changes the node's cursor and does not replace the node.
  EXPECT_EQ(nullptr, shape->arg("square"));
  EXPECT_NE(nullptr, shape->arg("round"));
  EXPECT_EQ(nullptr, shape->arg("round")->arg("round"));
  EXPECT_EQ("round", shape->value());
}

// With two values the valid indices are 0 and 1, so 2 is just past the end and -1 just before the
// start. Everything that needs the selected value must throw; arg("round") does so too, although a
// value of that name exists.
TEST(argument, a_cursor_outside_the_values_raises_out_of_range) {
  for (int cursor : {2, -1}) {
    choice broken("shape", "Shape");
    broken.option(std::make_unique<cmdvelk::unvalued_argument>("round", "R"));
    broken.option(std::make_unique<cmdvelk::unvalued_argument>("flat", "F"));
    broken.set_cursor(cursor);
    std::ostringstream out;
    stream_writer w(out);
    velk_test::recording_structured_writer records;
    EXPECT_THROW(broken.value(), std::out_of_range);
    EXPECT_THROW(broken.print_value(), std::out_of_range);
    EXPECT_THROW(broken.arg("round"), std::out_of_range);
    EXPECT_THROW(broken.print(w, 0, ""), std::out_of_range);
    EXPECT_THROW(broken.print(records), std::out_of_range);
    // Help reads only the default cursor.
    EXPECT_NO_THROW(broken.print_help(w, 0, true));
  }
}

// Shared by all counted objects, so the test resets it before use; otherwise a repeated run in the
// same process would start from the old total.
int destroyed = 0;
// Counts in its destructor, which lets the test observe deletions made through the owners'
// pointers to the base class.
class counted : public cmdvelk::unvalued_argument {
 public:
  counted() : unvalued_argument("counted", "Counts its destruction") {}
  ~counted() override { ++destroyed; }
};

TEST(argument, groups_and_lists_destroy_what_they_own) {
  destroyed = 0;
  {
    // The scope ends outer's life before the count is checked. outer owns the list and one counted
    // child, and the list owns two more, so destroying outer must reach 1 + 2 = 3 objects,
    // including the option that is not selected.
    auto outer = std::make_unique<group>("outer", "Outer");
    auto values = std::make_unique<choice>("values", "Values");
    values->option(std::make_unique<counted>(), true);
    values->option(std::make_unique<counted>());
    outer->child(std::move(values));
    outer->child(std::make_unique<counted>());
  }
  EXPECT_EQ(3, destroyed);
}

}  // namespace
