// Typed lookups by name path on a parsed tree.

#include "cmdline_harness.hpp"

#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/list_argument.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using cmdvelk::get_arg;
using cmdvelk::get_arg_val;

TEST(get_arg_val, reads_parsed_values_and_defaults) {
  velk_test::parsed_tree t;
  // The words use short forms, while lookups need the full path: "sample" alone selects the
  // method, but its values lie under "method", "sample". The word algorithm=hmc follows values of
  // adapt and still lands beside adapt, under sample.
  ASSERT_EQ(0, t.parse({"sample", "num_samples=10", "adapt", "delta=0.95",
                        "window=30", "algorithm=hmc", "engine=static",
                        "int_time=2.5", "output", "file=o.csv"})
                   .code);
  auto& p = t.parser;
  // Neither id nor num_threads was given, so both lookups return defaults.
  EXPECT_EQ(1, get_arg_val<int>(p, "id"));
  EXPECT_EQ(1, get_arg_val<int>(p, "num_threads"));
  EXPECT_EQ("o.csv", get_arg_val<std::string>(p, "output", "file"));
  EXPECT_EQ("", get_arg_val<std::string>(p, "output", "diagnostic_file"));
  EXPECT_EQ(10, get_arg_val<int>(p, "method", "sample", "num_samples"));
  EXPECT_EQ(1000, get_arg_val<int>(p, "method", "sample", "num_warmup"));
  EXPECT_FALSE(get_arg_val<bool>(p, "method", "sample", "save_warmup"));
  EXPECT_TRUE(get_arg_val<bool>(p, "method", "sample", "adapt", "engaged"));
  EXPECT_EQ(0.95, get_arg_val<double>(p, "method", "sample", "adapt", "delta"));
  EXPECT_EQ(
      30u, get_arg_val<unsigned int>(p, "method", "sample", "adapt", "window"));
  EXPECT_EQ(75u, get_arg_val<unsigned int>(p, "method", "sample", "adapt",
                                           "init_buffer"));
  // The chosen alternative is a step of its own: the path goes through "algorithm" and then "hmc".
  // An unset file name reads as empty text.
  EXPECT_EQ("", get_arg_val<std::string>(p, "method", "sample", "algorithm",
                                         "hmc", "metric_file"));
  EXPECT_EQ(1.0, get_arg_val<double>(p, "method", "sample", "algorithm", "hmc",
                                     "stepsize"));
  EXPECT_EQ(2.5, get_arg_val<double>(p, "method", "sample", "algorithm", "hmc",
                                     "engine", "static", "int_time"));
  // The unchosen engine is out of reach.
  EXPECT_EQ(nullptr, get_arg(p, "method", "sample", "algorithm", "hmc",
                             "engine", "nuts", "max_depth"));
}

TEST(get_arg_val, receivers_can_be_groups_and_lists) {
  velk_test::parsed_tree t;
  ASSERT_EQ(0, t.parse({"pathfinder", "num_paths=2"}).code);
  // A path starts below its receiver, so lookups on this group leave out "method" and
  // "pathfinder".
  cmdvelk::argument* pathfinder = get_arg(t.parser, "method", "pathfinder");
  ASSERT_NE(nullptr, pathfinder);
  EXPECT_EQ(2, get_arg_val<int>(*pathfinder, "num_paths"));
  EXPECT_EQ(5, get_arg_val<int>(*pathfinder, "history_size"));
  EXPECT_EQ(1e-8, get_arg_val<double>(*pathfinder, "tol_param"));
  EXPECT_TRUE(get_arg_val<bool>(*pathfinder, "psis_resample"));

  velk_test::parsed_tree o;
  ASSERT_EQ(0, o.parse({"optimize", "algorithm=bfgs", "init_alpha=0.5"}).code);
  // get_arg returns the base type, and the cast gives access to value(), which is the name of the
  // chosen alternative.
  auto* algorithm = dynamic_cast<cmdvelk::list_argument*>(
      get_arg(o.parser, "method", "optimize", "algorithm"));
  ASSERT_NE(nullptr, algorithm);
  EXPECT_EQ("bfgs", algorithm->value());
  EXPECT_EQ(0.5, get_arg_val<double>(*algorithm, "bfgs", "init_alpha"));
  // Only the chosen alternative can be reached from a list: with bfgs selected, the path through
  // lbfgs raises even though init_alpha was set.
  EXPECT_THROW(get_arg_val<double>(*algorithm, "lbfgs", "init_alpha"),
               std::invalid_argument);
}

TEST(get_arg_val, save_metric_through_get_arg) {
  // The first row checks the default, the second an explicit setting; the flag must be found in
  // both.
  for (const auto& [words, expected] :
       std::vector<std::pair<std::vector<std::string>, bool>>{
           {{"sample"}, false}, {{"sample", "adapt", "save_metric=1"}, true}}) {
    velk_test::parsed_tree t;
    ASSERT_EQ(0, t.parse(words).code);
    // The cast succeeds only for the exact value type, so it also checks that save_metric is
    // stored as a bool.
    auto* flag = dynamic_cast<cmdvelk::singleton_argument<bool>*>(
        get_arg(t.parser, "method", "sample", "adapt", "save_metric"));
    ASSERT_NE(nullptr, flag);
    EXPECT_EQ(expected, flag->value());
  }
  velk_test::parsed_tree t;
  // With optimize chosen there is no sample branch to walk, and get_arg answers with null where
  // get_arg_val would raise.
  ASSERT_EQ(0, t.parse({"optimize"}).code);
  EXPECT_EQ(nullptr,
            get_arg(t.parser, "method", "sample", "adapt", "save_metric"));
}

TEST(get_arg_val, broken_paths_raise_invalid_argument) {
  velk_test::parsed_tree t;
  ASSERT_EQ(0, t.parse({"sample"}).code);
  auto& p = t.parser;
  // A single unknown name is reported by name, while a break anywhere in a longer path gives
  // "encountered nullptr". That text also covers arguments that exist but do not hold the
  // requested type: num_samples is an int and is not converted to double, and output is a group
  // without a value.
  const struct {
    const char* label;
    std::function<void()> lookup;
    const char* message;
  } cases[] = {
      {"a missing top-level name", [&] { get_arg_val<int>(p, "nonexistent"); },
       "Unable to find: nonexistent"},
      {"a missing last step",
       [&] { get_arg_val<std::string>(p, "output", "nonexistent"); },
       "encountered nullptr"},
      {"a missing inner step",
       [&] { get_arg_val<int>(p, "method", "optimize", "algorithm", "iter"); },
       "encountered nullptr"},
      {"a missing first step of a path",
       [&] { get_arg_val<int>(p, "nonexistent", "file"); },
       "encountered nullptr"},
      {"a value of another type",
       [&] { get_arg_val<double>(p, "method", "sample", "num_samples"); },
       "encountered nullptr"},
      {"a group where a value was asked",
       [&] { get_arg_val<int>(p, "output"); }, "encountered nullptr"},
  };
  for (const auto& c : cases) {
    // EXPECT_THROW would check the type alone; catching the exception lets its text be compared as
    // well.
    try {
      c.lookup();
      ADD_FAILURE() << c.label << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(c.message, e.what()) << c.label;
    }
  }
}

}  // namespace
