// The transforms in a model's own operations: initial values, unconstraining
// of a constrained row and the row written back must agree.
#include "toy_model.hpp"

#include <velk/io/array_var_context.hpp>

#include <gtest/gtest.h>

#include <boost/random/mixmax.hpp>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using toy_model_namespace::toy_model;

// mu = 0.5, sigma = 2, theta = [[0, 1], [2.5, -0.75]] (first index fastest).
const std::vector<double> constrained = {0.5, 2.0, 0.0, 2.5, 1.0, -0.75};

// The values are split by the dimension list: one for mu, one for sigma, then four for theta, so c
// must hold exactly six in that order.
velk::io::array_var_context inits(const std::vector<double>& c) {
  return velk::io::array_var_context({"mu", "sigma", "theta"}, c,
                                     {{1}, {1}, {2, 2}});
}

TEST(ToyModelTransforms, InitsUnconstrainAndWriteArrayRoundTrip) {
  const toy_model model({1.0});
  std::vector<int> no_ints;
  std::vector<double> from_context;
  model.transform_inits(inits(constrained), no_ints, from_context, nullptr);
  std::vector<double> from_row;
  model.unconstrain_array(constrained, from_row, nullptr);
  ASSERT_EQ(from_context.size(), 6u);
  // Exact on purpose: the named context and the flat row must lead to the same bits, not just to
  // close values.
  EXPECT_EQ(from_context, from_row);
  // The unconstrained vector holds theta row by row.
  EXPECT_NEAR(from_row[3], velk::math::lub_free(1.0, -1, 3), 1e-15);
  // 2.5 is at index 3 of the constrained row, where the first index runs fastest, but in the
  // unconstrained one theta goes 0, 1, 2.5, so it lands at 2 + 2 = 4.
  EXPECT_NEAR(from_row[4], velk::math::lub_free(2.5, -1, 3), 1e-15);

  boost::random::mixmax rng;
  std::vector<double> row;
  // With both flags false the row holds the six parameters alone, back in first-index-fastest
  // order, so it can be compared with the input entry by entry.
  model.write_array(rng, from_row, no_ints, row, false, false, nullptr);
  ASSERT_EQ(row.size(), constrained.size());
  for (std::size_t i = 0; i < row.size(); ++i)
    EXPECT_NEAR(row[i], constrained[i], 1e-14) << "entry " << i;

  Eigen::VectorXd e;
  model.transform_inits(inits(constrained), e, nullptr);
  EXPECT_EQ(e, Eigen::Map<Eigen::VectorXd>(from_row.data(), 6));
  Eigen::VectorXd from_eigen_row;
  model.unconstrain_array(
      Eigen::Map<const Eigen::VectorXd>(constrained.data(), 6), from_eigen_row,
      nullptr);
  EXPECT_EQ(from_eigen_row, e);
}

TEST(ToyModelTransforms, OutOfBoundValuesFailLocatedBeforeAnythingOfTheirs) {
  const toy_model model({1.0});
  struct row {
    const char* label;
    std::vector<double> values;
    std::string expected;
  };
  const std::vector<row> rows = {
      {"negative sigma",
       {0.5, -2.0, 0.0, 2.5, 1.0, -0.75},
       "Exception: lb_free: Lower bounded variable is -2, but must be greater "
       "than or equal to 0.000000 (in 'toy.velk', line 5, column 2 to column "
       "32)"},
      {"theta above its upper bound",
       {0.5, 2.0, 0.0, 2.5, 3.5, -0.75},
       "Exception: lub_free: Bounded variable is 3.5, but must be in the "
       "interval [-1, 3] (in 'toy.velk', line 6, column 2 to column 45)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    // Starts as zeros, so a NaN found after the failure was put there by the call and not by this
    // setup.
    std::vector<double> params(6, 0.0);
    try {
      model.unconstrain_array(r.values, params, nullptr);
      FAIL() << "no exception";
    } catch (const std::domain_error& e) {
      EXPECT_EQ(e.what(), r.expected);
    }
    // Entries not yet written stay NaN.
    const std::size_t written = r.values[1] < 0 ? 1 : 2;
    // A bad sigma leaves only mu written, so the check starts at 1. A bad theta leaves mu and
    // sigma written, so it starts at 2: all four theta entries must still be NaN, although 0 and
    // 2.5 come before 3.5 in the row.
    for (std::size_t i = written; i < params.size(); ++i)
      EXPECT_TRUE(std::isnan(params[i])) << "entry " << i;
  }
}

TEST(ToyModelTransforms, ShortConstrainedRowRunsOutOfScalars) {
  const toy_model model({1.0});
  std::vector<double> params;
  try {
    // Three values cover mu, sigma and one of theta's four, so the shortage is met while reading
    // theta and the message carries theta's location.
    model.unconstrain_array(std::vector<double>{0.5, 2.0, 0.0}, params,
                            nullptr);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Exception: no more scalars to read (in 'toy.velk', line 6, "
                 "column 2 to column 45)");
  }
}

}  // namespace
