/*
 * Pins down the optimizer's public constants: the termination codes, their texts and the default
 * options. The codes are checked twice, by name against their text and by name against their
 * number, so neither a changed message nor a renumbering goes unnoticed. The option records are
 * read just as they are constructed.
 */
#include <velk/optimization/convergence_options.hpp>
#include <velk/optimization/ls_options.hpp>
#include <velk/optimization/termination_code.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace velk::optimization;

TEST(TerminationCode, EveryCodeHasItsText) {
  const struct {
    // A plain int, so the table can also hold values that are no code, such as 1, 5, 41 and -2,
    // which must get the fallback text.
    int code;
    const char* text;
  } cases[] = {
      {step_ok, "Successful step completed"},
      {param_converged,
       "Convergence detected: absolute parameter change was below tolerance"},
      {obj_converged,
       "Convergence detected: absolute change in objective function was below "
       "tolerance"},
      {rel_obj_converged,
       "Convergence detected: relative change in objective function was below "
       "tolerance"},
      {grad_converged, "Convergence detected: gradient norm is below tolerance"},
      {rel_grad_converged,
       "Convergence detected: relative gradient magnitude is below tolerance"},
      {max_iterations_reached,
       "Maximum number of iterations hit, may not be at an optima"},
      {line_search_failed,
       "Line search failed to achieve a sufficient decrease, no more progress "
       "can be made"},
      {1, "Unknown termination code"},
      {5, "Unknown termination code"},
      {41, "Unknown termination code"},
      {-2, "Unknown termination code"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, termination_code_text(c.code)) << "code " << c.code;
}

// The numbers are written out because the text table uses the names and would still pass after a
// renumbering.
TEST(TerminationCode, ValuesAreTheOnesCallersCompare) {
  EXPECT_EQ(0, step_ok);
  EXPECT_EQ(10, param_converged);
  EXPECT_EQ(20, obj_converged);
  EXPECT_EQ(21, rel_obj_converged);
  EXPECT_EQ(30, grad_converged);
  EXPECT_EQ(31, rel_grad_converged);
  EXPECT_EQ(40, max_iterations_reached);
  EXPECT_EQ(-1, line_search_failed);
}

TEST(OptimizerOptions, DefaultsOfAFreshRecord) {
  // A const object without an initializer compiles only if the type supplies its own defaults. The
  // strong Wolfe conditions need 0 < c1 < c2 < 1, which 1e-4 and 0.9 satisfy.
  const LSOptions<> ls;
  EXPECT_EQ(1e-4, ls.c1);
  EXPECT_EQ(0.9, ls.c2);
  EXPECT_EQ(1e-3, ls.init_alpha);
  EXPECT_EQ(1e-12, ls.min_alpha);
  EXPECT_EQ(20, ls.max_ls_iterations);
  EXPECT_EQ(10, ls.max_ls_restarts);

  const ConvergenceOptions<> conv;
  EXPECT_EQ(10000u, conv.max_iterations);
  EXPECT_EQ(1e-8, conv.tol_param);
  EXPECT_EQ(1e-12, conv.tol_obj);
  EXPECT_EQ(1e4, conv.tol_rel_obj);
  EXPECT_EQ(1.0, conv.obj_scale);
  EXPECT_EQ(1e-8, conv.tol_grad);
  EXPECT_EQ(1e3, conv.tol_rel_grad);
}

}  // namespace
