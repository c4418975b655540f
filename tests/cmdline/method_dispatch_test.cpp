/*
 * Checks that run_method rejects a zero-dimensional model for Pathfinder with an exact message and
 * leaves no file behind. A command line is parsed, a run_state is built on it, the initial values
 * are read, and then the method is run.
 */
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/cmdline/method_dispatch.hpp>
#include <velk/cmdline/run_state.hpp>

#include <support/gaussian_model.hpp>

#include <gtest/gtest.h>

#include "cmdline_harness.hpp"
#include "scratch_dir.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// The program's model always has parameters; a model without any is
// refused before Pathfinder creates a file.
TEST(method_dispatch, pathfinder_refuses_a_model_without_parameters_first) {
  velk_test::scratch_dir dir;
  velk_test::parsed_tree tree;
  ASSERT_EQ(0, tree.parse({"pathfinder", "save_single_paths=1"}).code);
  velk_test::gaussian_model model(Eigen::VectorXd(0), Eigen::MatrixXd(0, 0));
  velk::callbacks::logger logger;
  velk::callbacks::interrupt interrupt;
  cmdvelk::run_state state(tree.parser, model, logger, interrupt, 1, 4, 7);
  state.read_inits();
  try {
    cmdvelk::run_method(state);
    ADD_FAILURE() << "no refusal";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string("Model has 0 parameters, cannot run Pathfinder."),
              e.what());
  }
  // save_single_paths=1 asks for extra files, so an empty directory shows that the refusal came
  // before any was created.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
