/*
 * Parses command lines and checks how many chains each one asks for. The count depends on the
 * chosen method: sample and generate_quantities take num_chains, pathfinder takes num_paths, and
 * the other methods tested give 1. A static HMC engine with several chains raises
 * std::invalid_argument when the count is asked for, not while parsing.
 */
#include <velk/cmdline/get_num_chains.hpp>

#include <cmdline/cmdline_harness.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct chains_case {
  std::vector<std::string> words;
  unsigned int chains;  // 0: refused with `message`
  std::string message;
};

TEST(get_num_chains, by_method) {
  const std::string static_message
      = "Argument 'num_chains' is unavailable for the 'static' HMC engine.";
  // The static engine is accepted with one chain and refused with four. Pathfinder without
  // settings gives 4, the default of num_paths.
  const std::vector<chains_case> cases = {
      {{"sample"}, 1, ""},
      {{"sample", "num_chains=4"}, 4, ""},
      {{"sample", "num_chains=4", "algorithm=hmc", "engine=nuts"}, 4, ""},
      {{"sample", "num_chains=1", "algorithm=hmc", "engine=static"}, 1, ""},
      {{"sample", "num_chains=4", "algorithm=hmc", "engine=static"}, 0,
       static_message},
      {{"sample", "num_chains=4", "algorithm=fixed_param"}, 4, ""},
      {{"pathfinder"}, 4, ""},
      {{"pathfinder", "num_paths=1"}, 1, ""},
      {{"generate_quantities", "num_chains=3"}, 3, ""},
      {{"generate_quantities"}, 1, ""},
      {{"optimize"}, 1, ""},
      {{"variational"}, 1, ""},
      {{"laplace"}, 1, ""},
      {{"log_prob"}, 1, ""},
      {{"diagnose"}, 1, ""},
  };
  for (const auto& c : cases) {
    velk_test::parsed_tree t;
    // Parsing must succeed even for the refused row, so the exception below can come from
    // get_num_chains alone.
    ASSERT_EQ(0, t.parse(c.words).code) << c.words[0];
    if (c.chains > 0) {
      EXPECT_EQ(c.chains, cmdvelk::get_num_chains(t.parser)) << c.words.back();
      continue;
    }
    try {
      cmdvelk::get_num_chains(t.parser);
      ADD_FAILURE() << c.words.back() << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(c.message, e.what());
    }
  }
}

}  // namespace
