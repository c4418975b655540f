/*
 * Checks the pair of cursors that move parameter values between flat vectors and shaped variables.
 * The deserializer reads scalars in sequence and can map them into bounds, adding the log-Jacobian
 * to an accumulator; the serializer applies the inverse maps and writes in sequence. Both keep a
 * position, so the order of calls decides which scalar belongs to which variable. Much of the
 * testing concerns that position after a failure: whether it moved, and what was already written.
 */
#include <velk/model/transform/deserializer.hpp>
#include <velk/model/transform/serializer.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::io::deserializer;
using velk::io::serializer;

const double nan = std::numeric_limits<double>::quiet_NaN();

// Runs f and returns the message of the E it throws, so a test can compare type and text in one
// step. An exception not derived from E is not caught here and fails the test.
template <typename E>
std::string error_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

const std::vector<int> no_ints;

TEST(Deserializer, ReadsShapesInOrderSecondIndexFastest) {
  const std::vector<double> u = {1, 2, 3, 4, 5, 6, 7};
  deserializer<double> in(u, no_ints);
  EXPECT_EQ(in.read<std::vector<double>>(1), (std::vector<double>{1}));
  // The sizes go outer first. The scalars after the leading 1 fill the first inner array, then the
  // second.
  const auto m = in.read<std::vector<std::vector<double>>>(2, 3);
  EXPECT_EQ(m, (std::vector<std::vector<double>>{{2, 3, 4}, {5, 6, 7}}));
}

TEST(Deserializer, ReadsOfNothingSucceedAtTheEnd) {
  const std::vector<double> u = {1, 2};
  deserializer<double> in(u, no_ints);
  in.read<std::vector<double>>(2);
  EXPECT_TRUE(in.read<std::vector<double>>(0).empty());
  // Three inner arrays of length 0 need no scalars, so the outer size is still honoured although
  // the input is used up.
  const auto m = in.read<std::vector<std::vector<double>>>(3, 0);
  ASSERT_EQ(m.size(), 3u);
  for (const auto& inner : m) EXPECT_TRUE(inner.empty());
  EXPECT_TRUE((in.read<std::vector<std::vector<double>>>(0, 5).empty()));
  // A two-bounds read of nothing never checks the bounds.
  double lp = 0;
  // Bounds 3 and 3 leave no interval between them and would be refused if a value were read.
  EXPECT_TRUE(
      (in.read_constrain_lub<std::vector<double>, true>(3, 3, lp, 0).empty()));
}

TEST(Deserializer, ReadingPastTheEndFailsWithoutAdvancing) {
  // Uses Eigen storage where the tests above use std::vector, so both kinds of input are covered.
  // The values are 1, 2, 3.
  const Eigen::VectorXd u = Eigen::VectorXd::LinSpaced(3, 1, 3);
  const Eigen::VectorXi ints;
  deserializer<double> in(u, ints);
  EXPECT_EQ(
      error_text<std::runtime_error>([&] { in.read<std::vector<double>>(4); }),
      "no more scalars to read");
  // The failed read took nothing: all three values are still there.
  EXPECT_EQ(in.read<std::vector<double>>(3), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(
      error_text<std::runtime_error>([&] { in.read<std::vector<double>>(1); }),
      "no more scalars to read");
  EXPECT_EQ(error_text<std::runtime_error>([&] { in.check_r_capacity(1); }),
            "no more scalars to read");
  // A count that was a negative int does not wrap around.
  deserializer<double> fresh(u, ints);
  const int negative = -1;
  EXPECT_EQ(error_text<std::runtime_error>(
                [&] { fresh.read<std::vector<double>>(negative); }),
            "no more scalars to read");
}

TEST(Deserializer, ConstrainedReadsAddLogJacobianOnlyWhenAsked) {
  const std::vector<double> u = {0.5, -1.0, 0.0, 2.0};
  {
    deserializer<double> in(u, no_ints);
    double lp = 10;
    // The arguments are the bound, the accumulator, then the size. With true, lp gains the
    // log-Jacobian of exp, which is the unconstrained value itself: 0.5 and -1.0, taking 10 to
    // 9.5.
    const auto lb = in.read_constrain_lb<std::vector<double>, true>(1, lp, 2);
    EXPECT_EQ(lb, (std::vector<double>{1 + std::exp(0.5), 1 + std::exp(-1.0)}));
    EXPECT_DOUBLE_EQ(lp, 10 + 0.5 - 1.0);
    const auto lub =
        in.read_constrain_lub<std::vector<std::vector<double>>, true>(0, 10, lp,
                                                                      1, 2);
    ASSERT_EQ(lub.size(), 1u);
    // An unconstrained 0 maps to the middle of the interval, here 0 + 10 * 0.5.
    EXPECT_EQ(lub[0][0], 5.0);
    EXPECT_EQ(lub[0][1], velk::math::lub_constrain(2.0, 0, 10));
    // Continues from the 9.5 left by the lower-bound read. The two values add about 0.91629 and
    // 0.04873, so lp ends near 10.46502.
    double expected = 9.5;
    velk::math::lub_constrain(0.0, 0, 10, expected);
    velk::math::lub_constrain(2.0, 0, 10, expected);
    EXPECT_DOUBLE_EQ(lp, expected);
  }
  {
    // A new deserializer starts again at the first scalar, so the same four values are read with
    // the Jacobian switched off.
    deserializer<double> in(u, no_ints);
    double lp = 10;
    in.read_constrain_lb<std::vector<double>, false>(1, lp, 2);
    in.read_constrain_lub<std::vector<double>, false>(0, 10, lp, 2);
    EXPECT_EQ(lp, 10.0);
  }
}

TEST(Deserializer, BadBoundsFailAfterTheReadAdvanced) {
  const std::vector<double> u = {0.0, 1.0, 2.0};
  deserializer<double> in(u, no_ints);
  double lp = 0;
  EXPECT_EQ(error_text<std::domain_error>([&] {
              in.read_constrain_lub<std::vector<double>, true>(4, 2, lp, 2);
            }),
            "lub_constrain: lb is 4, but must be less than 2.000000");
  // The failed call had already consumed 0.0 and 1.0 before the bounds were checked, so the next
  // scalar is the third. A read past the end differs: it consumes nothing.
  EXPECT_EQ(in.read<std::vector<double>>(1), (std::vector<double>{2.0}));
}

TEST(Serializer, RoundTripsThroughTheDeserializer) {
  const std::vector<double> lb_values = {0.25, 3.0};
  const std::vector<std::vector<double>> lub_values = {{0.5, 9.0, 4.0},
                                                       {0.0001, 5.0, 7.5}};
  // Exactly the room needed: one scalar, two lower-bounded values and 2 * 3 bounded ones. The
  // serializer does not grow its storage, so a tenth write must fail.
  std::vector<double> u(9);
  serializer<double> out(u);
  out.write(-1.5);
  out.write_free_lb(0, lb_values);
  out.write_free_lub(0, 10, lub_values);
  EXPECT_EQ(error_text<std::runtime_error>([&] { out.write(1.0); }),
            "In serializer: Storage capacity [9] exceeded while writing value "
            "of size [1] from position [9]. This is an internal error, if you "
            "see it please report it as an issue on the Velk github "
            "repository.");

  deserializer<double> in(u, no_ints);
  double lp = 0;
  // Reads must follow the order and sizes of the writes, as the flat vector holds no marks between
  // variables.
  EXPECT_EQ(in.read<std::vector<double>>(1)[0], -1.5);
  const auto lb = in.read_constrain_lb<std::vector<double>, false>(0, lp, 2);
  const auto lub =
      in.read_constrain_lub<std::vector<std::vector<double>>, false>(0, 10, lp,
                                                                     2, 3);
  // A log followed by an exp need not return the same bits, so a small tolerance is used. The
  // bounded values below get a wider one.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(lb[i], lb_values[i], 1e-14);
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      EXPECT_NEAR(lub[i][j], lub_values[i][j], 1e-13) << i << "," << j;
}

TEST(Serializer, AFailingCheckWritesNothingOfThatVariable) {
  // The marker -7 shows which slots were touched.
  Eigen::VectorXd u = Eigen::VectorXd::Constant(6, -7.0);
  serializer<double> out(u);
  out.write(1.0);
  EXPECT_EQ(error_text<std::domain_error>([&] {
              // 1.0 and 2.0 are valid and come first, yet neither is written: the whole array is
              // checked before the first write.
              out.write_free_lb(0, {1.0, 2.0, -3.0});
            }),
            "lb_free: Lower bounded variable is -3, but must be greater than "
            "or equal to 0.000000");
  // The second inner array fails: nothing of the first was written either.
  EXPECT_EQ(
      error_text<std::domain_error>([&] {
        // The NaN is the last value of the last inner array, so the check has to cover the full
        // nested array before anything is stored.
        out.write_free_lub(0, 10, {{1.0, 2.0}, {3.0, nan}});
      }),
      "lub_free: Bounded variable is nan, but must be in the interval [0, "
      "10]");
  // The position did not move: the next write lands at index 1.
  out.write(2.0);
  EXPECT_EQ(u, (Eigen::VectorXd(6) << 1, 2, -7, -7, -7, -7).finished());
}

TEST(Serializer, CapacityErrorKeepsWhatWasWritten) {
  std::vector<double> u(2, -7.0);
  serializer<double> out(u);
  EXPECT_EQ(error_text<std::runtime_error>([&] {
              // Unlike the bounds, capacity is checked value by value. Each 1.0 is stored as
              // log(1) = 0, so two slots change from -7 to 0 before the third write fails at
              // position 2.
              out.write_free_lb(0, {1.0, 1.0, 1.0});
            }),
            "In serializer: Storage capacity [2] exceeded while writing value "
            "of size [1] from position [2]. This is an internal error, if you "
            "see it please report it as an issue on the Velk github "
            "repository.");
  EXPECT_EQ(u, (std::vector<double>{0.0, 0.0}));
}

}  // namespace
