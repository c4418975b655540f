// The whole tree: top-level order and the record form the configuration
// file is made of.

#include "cmdline_harness.hpp"

#include <velk/callbacks/json_writer.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(argument_tree, top_level_order_is_method_first) {
  cmdvelk::argument_tree tree;
  std::vector<std::string> names;
  for (cmdvelk::argument* arg : tree.arguments())
    names.push_back(arg->name());
  EXPECT_EQ((std::vector<std::string>{"method", "id", "data", "init", "random",
                                      "output", "num_threads"}),
            names);
}

// The seed member holds -1, not the drawn seed, so the record of an
// untouched tree is the same in every run.
TEST(argument_tree, record_form_of_the_parsed_tree) {
  const struct {
    std::vector<std::string> words;
    const char* golden;
  } cases[] = {
      {{"sample"}, "default_tree.json"},
      {{"pathfinder", "num_paths=2", "random", "seed=7", "output",
        "sig_figs=9"},
       "pathfinder_tree.json"},
  };
  for (const auto& c : cases) {
    velk_test::parsed_tree t;
    ASSERT_EQ(0, t.parse(c.words).code);
    auto stream = std::make_unique<std::ostringstream>();
    std::ostringstream& text = *stream;
    {
      velk::callbacks::json_writer<std::ostringstream> w(std::move(stream));
      w.begin_record();
      for (cmdvelk::argument* arg : t.tree.arguments())
        arg->print(w);
      w.end_record();
      velk_test::expect_golden(c.golden, text.str());
    }
  }
}

}  // namespace
