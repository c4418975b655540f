// The full-rank family: construction, arithmetic over the whole factor,
// entropy, transform, the checks of every operation in their order, and the
// Monte-Carlo ELBO gradient against a direct computation from the same
// draws.

#include "check_table.hpp"
#include "evaluation_script_model.hpp"

#include <support/gaussian_model.hpp>
#include <velk/variational/families/normal_fullrank.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using velk::variational::normal_fullrank;
using velk_test::check_case;
using velk_test::raises;

// Exercises a normal family made of a mean and a lower triangular factor L: the tests build it
// from literal vectors and matrices and compare results or, for refused input, the kind and text
// of the exception. The gradient tests pass calc_grad a model and a random engine. One of them
// repeats the estimate by hand from a copy of that engine, which has to be taken before calc_grad
// runs so that both sides draw the same variates. The others use a scripted model that fixes the
// outcome of the evaluations.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
// Entropy of one dimension at unit scale, (1 + log(2 pi)) / 2. The expected entropies count it
// once per dimension, even where the diagonal entry is zero.
const double c = 1.4189385332046727;

// The length of the list sets the dimension, so the cases below get a wrong size simply by listing
// more or fewer entries.
Eigen::VectorXd vec(std::initializer_list<double> values) {
  Eigen::VectorXd v(values.size());
  Eigen::Index i = 0;
  for (double x : values) v[i++] = x;
  return v;
}

// Reads the entries row by row although MatrixXd stores them by column; writing through m(r, k)
// keeps the two apart. The list must hold at least rows * cols values, because the iterator
// advances without a check. For example mat(2, 2, {2, 0, -1, 3}) puts 0 above the diagonal and -1
// below it.
Eigen::MatrixXd mat(Eigen::Index rows, Eigen::Index cols,
                    std::initializer_list<double> row_major) {
  Eigen::MatrixXd m(rows, cols);
  auto it = row_major.begin();
  for (Eigen::Index r = 0; r < rows; ++r)
    for (Eigen::Index k = 0; k < cols; ++k) m(r, k) = *it++;
  return m;
}

TEST(NormalFullrank, FromADimensionTheFactorIsZero) {
  const normal_fullrank q(3);
  EXPECT_EQ(q.dimension(), 3);
  EXPECT_EQ(q.mean(), Eigen::VectorXd::Zero(3));
  EXPECT_EQ(q.L_chol(), Eigen::MatrixXd::Zero(3, 3));
  // Every zero diagonal entry is skipped.
  EXPECT_DOUBLE_EQ(q.entropy(), 3 * c);
  // With L zero the input has no influence, so the result is the mean, here zero.
  EXPECT_EQ(q.transform(vec({1, -2, 3})), Eigen::VectorXd::Zero(3));
}

TEST(NormalFullrank, FromAPointTheFactorIsTheIdentity) {
  const normal_fullrank q(vec({1, -1}));
  EXPECT_EQ(q.L_chol(), Eigen::MatrixXd::Identity(2, 2));
  // The logarithm of each unit diagonal entry is 0, which leaves only the constant per dimension.
  EXPECT_DOUBLE_EQ(q.entropy(), 2 * c);
  EXPECT_EQ(q.transform(vec({0.5, 2})), vec({1.5, 1}));
}

TEST(NormalFullrank, EntropySkipsZeroDiagonalEntriesAndPropagatesNaN) {
  const normal_fullrank q(vec({0, 0, 0}),
                          mat(3, 3, {2, 0, 0, 1, 0, 0, 5, -7, -0.5}));
  // The diagonal is 2, 0, -0.5. The sign is dropped before the logarithm, since log(-0.5) would be
  // NaN, the zero adds nothing, and the entries 5 and -7 below the diagonal do not count. log 2
  // and log 0.5 cancel, so the value is that of the identity factor.
  EXPECT_DOUBLE_EQ(q.entropy(), 3 * c + std::log(2.0) + std::log(0.5));
  normal_fullrank scaled(q);
  scaled += nan;  // unchecked, fills the diagonal with NaN
  // NaN does not compare equal to zero, so the rule that skips zero entries must not swallow it.
  EXPECT_TRUE(std::isnan(scaled.entropy()));
  EXPECT_EQ(normal_fullrank(0).entropy(), 0.0);
}

TEST(NormalFullrank, TransformIsLTimesEtaPlusMu) {
  const normal_fullrank q(vec({1, 2}), mat(2, 2, {2, 0, -1, 3}));
  // L * eta is (2 * 1, -1 * 1 + 3 * 1) = (2, 2), and adding the mean (1, 2) gives (3, 4).
  EXPECT_EQ(q.transform(vec({1, 1})), vec({3, 4}));
}

TEST(NormalFullrank, ArithmeticCoversTheWholeFactor) {
  normal_fullrank a(vec({1, 4}), mat(2, 2, {9, 0, 16, 25}));
  const normal_fullrank b(vec({2, 8}), mat(2, 2, {3, 0, 4, 5}));
  a += b;
  EXPECT_EQ(a.mean(), vec({3, 12}));
  EXPECT_EQ(a.L_chol(), mat(2, 2, {12, 0, 20, 30}));
  // This step has to precede the division by itself: it turns the 0 above the diagonal into 1, so
  // that entry becomes 1 / 1 and not 0 / 0, which is NaN.
  a += 1.0;  // the upper triangle too
  EXPECT_EQ(a.L_chol(), mat(2, 2, {13, 1, 21, 31}));
  const normal_fullrank& itself = a;  // divided by itself, aliased
  a /= itself;
  EXPECT_EQ(a.mean(), vec({1, 1}));
  EXPECT_EQ(a.L_chol(), mat(2, 2, {1, 1, 1, 1}));
  a *= 3;
  EXPECT_EQ(a.L_chol(), mat(2, 2, {3, 3, 3, 3}));
  a = b;
  EXPECT_EQ(a.mean(), b.mean());
  EXPECT_EQ(a.L_chol(), b.L_chol());

  // The square is taken entry by entry and is not the matrix product L * L, whose lower left entry
  // would be 4 * 3 + 5 * 4 = 32 instead of 16. The square root gives b back because its entries
  // are not negative.
  const normal_fullrank squared = b.square();
  EXPECT_EQ(squared.mean(), vec({4, 64}));
  EXPECT_EQ(squared.L_chol(), mat(2, 2, {9, 0, 16, 25}));
  EXPECT_EQ(squared.sqrt().L_chol(), b.L_chol());

  normal_fullrank copy(b);
  copy.set_to_zero();
  EXPECT_EQ(copy.mean(), Eigen::VectorXd::Zero(2));
  EXPECT_EQ(copy.L_chol(), Eigen::MatrixXd::Zero(2, 2));
  // The copy owns its storage, so zeroing it must leave b as it was.
  EXPECT_EQ(b.L_chol(), mat(2, 2, {3, 0, 4, 5}));
}

// Several cases break more than one rule at once; the text expected then shows which check runs
// first. Indices in the texts count from 1. The constructor looks at NaN in the mean, squareness,
// the triangle, matching order and last NaN in the factor, while set_L_chol leaves squareness to
// the end.
TEST(NormalFullrank, ChecksInTheirOrderWithTheirTexts) {
  const std::string f = "velk::variational::normal_fullrank";
  // Shared by the setter, operator and transform cases, each of which must fail without changing
  // it; the expectations after the table rely on that.
  normal_fullrank two(vec({1, 2}), mat(2, 2, {1, 0, 0.5, 1}));
  const normal_fullrank three(3);
  velk_test::run_table({
      {"constructor mean NaN first",
       [] { normal_fullrank(vec({1, nan}), mat(2, 3, {0, 0, 0, 0, 0, 0})); },
       raises::domain_error, f + ": Mean vector[2] is nan, but must be not nan!"},
      {"constructor square before triangular",
       [] { normal_fullrank(vec({1, 2}), mat(2, 3, {1, 1, 1, 1, 1, 1})); },
       raises::invalid_argument,
       f + ": Expecting a square matrix; rows of Cholesky factor (2) and "
           "columns of Cholesky factor (3) must match in size"},
      {"constructor triangular before order",
       [] { normal_fullrank(vec({1}), mat(2, 2, {1, 0.25, 0, 1})); },
       raises::domain_error,
       f + ": Cholesky factor is not lower triangular; Cholesky "
           "factor[1,2]=0.25"},
      {"constructor NaN above the diagonal is not zero",
       [] { normal_fullrank(vec({1, 1}), mat(2, 2, {nan, nan, 0, 1})); },
       raises::domain_error,
       f + ": Cholesky factor is not lower triangular; Cholesky "
           "factor[1,2]=nan"},
      {"constructor order",
       [] { normal_fullrank(vec({1}), mat(2, 2, {1, 0, 0, 1})); },
       raises::invalid_argument,
       f + ": Dimension of mean vector (1) and Dimension of Cholesky factor "
           "(2) must match in size"},
      {"constructor factor NaN row by row",
       [] { normal_fullrank(vec({1, 1}), mat(2, 2, {1, 0, nan, nan})); },
       raises::domain_error,
       f + ": Cholesky factor[2, 1] is nan, but must be not nan!"},
      {"set_mu NaN before size", [&] { two.set_mu(vec({nan, 1, 1})); },
       raises::domain_error,
       "velk::variational::set_mu: Mean vector[1] is nan, but must be not "
       "nan!"},
      {"set_mu size", [&] { two.set_mu(vec({1, 1, 1})); },
       raises::invalid_argument,
       "velk::variational::set_mu: Dimension of input vector (3) and "
       "Dimension of current vector (2) must match in size"},
      {"set_L_chol triangular first",
       [&] { two.set_L_chol(mat(2, 2, {nan, 0.5, 0, 1})); },
       raises::domain_error,
       "velk::variational::set_L_chol: Cholesky factor is not lower "
       "triangular; Cholesky factor[1,2]=0.5"},
      {"set_L_chol order",
       [&] { two.set_L_chol(Eigen::MatrixXd::Identity(3, 3)); },
       raises::invalid_argument,
       "velk::variational::set_L_chol: Dimension of mean vector (2) and "
       "Dimension of Cholesky factor (3) must match in size"},
      {"set_L_chol NaN", [&] { two.set_L_chol(mat(2, 2, {1, 0, 2, nan})); },
       raises::domain_error,
       "velk::variational::set_L_chol: Cholesky factor[2, 2] is nan, but "
       "must be not nan!"},
      {"set_L_chol columns last",
       [&] { two.set_L_chol(mat(2, 1, {1, 2})); }, raises::invalid_argument,
       "velk::variational::set_L_chol: Expecting a square matrix; rows of "
       "Cholesky factor (2) and columns of Cholesky factor (1) must match in "
       "size"},
      {"assignment", [&] { two = three; }, raises::invalid_argument,
       f + "::operator=: Dimension of lhs (2) and Dimension of rhs (3) must "
           "match in size"},
      {"addition", [&] { two += three; }, raises::invalid_argument,
       f + "::operator+=: Dimension of lhs (2) and Dimension of rhs (3) must "
           "match in size"},
      {"division", [&] { two /= three; }, raises::invalid_argument,
       f + "::operator/=: Dimension of lhs (2) and Dimension of rhs (3) must "
           "match in size"},
      {"transform size names the input first",
       [&] { two.transform(vec({nan, 1, 1})); }, raises::invalid_argument,
       f + "::transform: Dimension of input vector (3) and Dimension of mean "
           "vector (2) must match in size"},
      {"transform NaN", [&] { two.transform(vec({0, nan})); },
       raises::domain_error,
       f + "::transform: Input vector[2] is nan, but must be not nan!"},
      {"sqrt of negative factor entries names the first row by row",
       [] {
         // The zero above the diagonal stays zero under the square root, so the result passes the
         // triangular check and reaches the NaN check. Both -4 and -1 become NaN, and the entry
         // met first, [2, 1], is named.
         normal_fullrank(vec({0, 1}), mat(2, 2, {1, 0, -4, -1})).sqrt();
       },
       raises::domain_error,
       f + ": Cholesky factor[2, 1] is -nan, but must be not nan!"},
      {"infinite entries pass",
       [] { normal_fullrank(vec({inf, 1}), mat(2, 2, {-inf, 0, inf, 1})); },
       raises::nothing, ""},
  });
  EXPECT_EQ(two.mean(), vec({1, 2}));
  EXPECT_EQ(two.L_chol(), mat(2, 2, {1, 0, 0.5, 1}));
}

TEST(NormalFullrankCalcGrad, IsTheReparameterisationEstimateOfItsDraws) {
  Eigen::MatrixXd cov(3, 3);
  // The comma initializer fills row by row; the matrix has to be symmetric to serve as a
  // covariance.
  cov << 2, 0.5, 0, 0.5, 1, -0.3, 0, -0.3, 0.5;
  velk_test::gaussian_model target(vec({1, -1, 2}), cov, -40);
  velk::model::model_base& model = target;
  const normal_fullrank q(vec({0.5, 0, 1}),
                          mat(3, 3, {1.5, 0, 0, 0.3, 0.8, 0, -0.2, 0.1, 0.6}));
  normal_fullrank grad(3);
  Eigen::VectorXd cont_params = Eigen::VectorXd::Zero(3);
  boost::random::mixmax rng(0, 1, 78, 0);
  // Copied before calc_grad advances rng, so the loop below sees the same variates.
  boost::random::mixmax replay = rng;
  velk::callbacks::logger logger;

  q.calc_grad(grad, model, cont_params, 4, rng, logger);

  boost::random::normal_distribution<double> std_normal(0, 1);
  Eigen::VectorXd mu_grad = Eigen::VectorXd::Zero(3);
  Eigen::MatrixXd L_grad = Eigen::MatrixXd::Zero(3, 3);
  for (int s = 0; s < 4; ++s) {
    Eigen::VectorXd eta(3);
    // The variates must be taken draw by draw and, within a draw, in coordinate order; any other
    // order would pair them with the wrong entries.
    for (int i = 0; i < 3; ++i) eta[i] = std_normal(replay);
    const Eigen::VectorXd zeta = q.L_chol() * eta + q.mean();
    // Gradient of the Gaussian log density at zeta.
    const Eigen::VectorXd g = -target.precision * (zeta - target.mean);
    mu_grad += g;
    // Chain rule for zeta = L * eta + mu: the gradient for mu is g itself, and the one for L(r, k)
    // is g[r] * eta[k].
    L_grad += g * eta.transpose();
  }
  mu_grad /= 4;
  L_grad /= 4;
  L_grad = L_grad.triangularView<Eigen::Lower>();
  // The entropy's gradient for a diagonal entry is its inverse, for example 1 / 0.8 = 1.25. It
  // does not depend on the draws, so it is added after the division by 4.
  L_grad.diagonal().array() += q.L_chol().diagonal().array().inverse();
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(grad.mean()[r], mu_grad[r], 1e-12) << r;
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(grad.L_chol()(r, k), L_grad(r, k), 1e-12) << r << k;
    // Exactly zero above the diagonal, so that set_L_chol accepts it.
    for (int k = r + 1; k < 3; ++k) EXPECT_EQ(grad.L_chol()(r, k), 0.0);
  }
  // Equal next outputs show that calc_grad took as many variates as the loop, 4 x 3, and no more.
  EXPECT_EQ(rng(), replay());
}

TEST(NormalFullrankCalcGrad, DropLimitAndSizeChecksUseItsOwnName) {
  const std::string f = "velk::variational::normal_fullrank::calc_grad";
  velk_test::evaluation_script_model m(2);
  // Applies to every evaluation here, so no draw is ever accepted and 2 requested draws end at the
  // limit of 20 drops.
  m.var_after = {velk_test::outcome::infinite_gradient};
  velk::model::model_base& model = m;
  const normal_fullrank q(Eigen::VectorXd::Zero(2));
  normal_fullrank grad(2), grad3(3);
  Eigen::VectorXd params2 = Eigen::VectorXd::Zero(2);
  Eigen::VectorXd params1 = Eigen::VectorXd::Zero(1);
  boost::random::mixmax rng(0, 1, 8, 0);
  velk::callbacks::logger logger;
  velk_test::run_table({
      {"elbo_grad", [&] { q.calc_grad(grad3, model, params2, 2, rng, logger); },
       raises::invalid_argument,
       f + ": Dimension of elbo_grad (3) and Dimension of variational q (2) "
           "must match in size"},
      {"model", [&] { q.calc_grad(grad, model, params1, 2, rng, logger); },
       raises::invalid_argument,
       f + ": Dimension of variational q (2) and Dimension of variables in "
           "model (1) must match in size"},
      {"drop limit", [&] { q.calc_grad(grad, model, params2, 2, rng, logger); },
       raises::domain_error,
       f + ": The number of dropped evaluations has reached its maximum "
           "amount (20). Your model may be either severely ill-conditioned "
           "or misspecified."},
  });
  // All 20 points come from the last case; the two size checks fail before the model is evaluated.
  EXPECT_EQ(m.var_points.size(), 20u);
}

// A zero diagonal entry's entropy gradient is infinite; it passes into the
// stored factor gradient unguarded (infinite entries are valid).
TEST(NormalFullrankCalcGrad, ZeroDiagonalGivesAnInfiniteFactorGradient) {
  velk_test::evaluation_script_model m(2);
  // A constant log density has a zero gradient, so only the entropy term reaches the result,
  // whatever the draw was.
  m.var_after = {velk_test::outcome::constant, 1.0};
  velk::model::model_base& model = m;
  const normal_fullrank q(vec({0, 0}), mat(2, 2, {1, 0, 0, 0}));
  normal_fullrank grad(2);
  Eigen::VectorXd params = Eigen::VectorXd::Zero(2);
  boost::random::mixmax rng(0, 1, 8, 0);
  velk::callbacks::logger logger;
  q.calc_grad(grad, model, params, 1, rng, logger);
  // The diagonal is 1 / 1 = 1 and 1 / 0 = inf. Unlike entropy(), the gradient does not skip the
  // zero entry.
  EXPECT_EQ(grad.L_chol(), mat(2, 2, {1, 0, 0, inf}));
}

}  // namespace
