/*
 * Checks the toy model's log density, Jacobian and constrained row against formulas written out by
 * hand. The tests call the model through its std::vector and Eigen forms, on doubles and on vars,
 * and compare the flavours with full_density and log_jacobian at one fixed point. Further tests
 * cover the row's size and order, what remains in the output after a failure, and the source
 * location added to error messages. The fixture frees the autodiff tape after each test, so vars
 * must not outlive the test that made them.
 */
#include "toy_model.hpp"

#include <velk/math/rev.hpp>

#include <gtest/gtest.h>

#include <boost/random/mixmax.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using toy_model_namespace::toy_model;
using velk::math::var;

const std::vector<double> y_data = {0.5, -1.0, 2.0};
const std::vector<double> point = {0.3, -0.4, 0.2, -1.1, 0.7, 1.9};

// Each element becomes a new independent variable on the tape, valid until TearDown recovers the
// memory.
std::vector<var> to_var(const std::vector<double>& x) {
  return std::vector<var>(x.begin(), x.end());
}

Eigen::VectorXd to_eigen(const std::vector<double>& x) {
  return Eigen::Map<const Eigen::VectorXd>(x.data(), x.size());
}

Eigen::Matrix<var, -1, 1> to_eigen_var(const std::vector<double>& x) {
  Eigen::Matrix<var, -1, 1> v(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) v(i) = var(x[i]);
  return v;
}

// The log-Jacobian of the toy model's transforms at point, written out.
double log_jacobian(const std::vector<double>& u) {
  // sigma is exp(u[1]), whose derivative is again exp(u[1]), so its log-Jacobian is u[1] itself.
  // mu is not transformed and adds nothing.
  double total = u[1];
  for (std::size_t k = 2; k < 6; ++k) {
    // theta = -1 + 4s has the derivative 4s(1 - s). For u[2] = 0.2, s is about 0.54983 and the
    // term is 1.38629 - 0.59814 - 0.79814, about -0.00998.
    const double s = 1 / (1 + std::exp(-u[k]));
    total += std::log(4.0) + std::log(s) + std::log1p(-s);
  }
  return total;
}

// The toy model's log density, every constant kept, written out.
double full_density(const std::vector<double>& u) {
  const double c = 0.5 * std::log(2 * M_PI);
  auto normal = [c](double x, double m, double s) {
    return -0.5 * ((x - m) / s) * ((x - m) / s) - std::log(s) - c;
  };
  // Takes the index into u, not a theta index: k = 2 is theta[1, 1] and k = 5 is theta[2, 2]. At
  // point they are about 1.19934 and 2.47957, so the y terms are centred near 0.3 + 1.19934 -
  // 2.47957 = -0.98023.
  auto theta = [&u](std::size_t k) { return -1 + 4 / (1 + std::exp(-u[k])); };
  double lp = normal(u[0], 0, 10);
  for (std::size_t k = 2; k < 6; ++k) lp += normal(theta(k), 1, 1);
  for (double y : y_data)
    lp += normal(y, u[0] + theta(2) - theta(5), std::exp(u[1]));
  return lp;
}

// A new fixture, and so a new model, is built for each test. no_ints stands for the integer
// parameters, of which the model reads none.
class ModelBaseCrtp : public ::testing::Test {
 protected:
  void TearDown() override { velk::math::recover_memory(); }
  toy_model model{y_data};
  std::vector<int> no_ints;
};

TEST_F(ModelBaseCrtp, DoubleFlavoursCarryTheirTerms) {
  std::vector<double> u = point;
  EXPECT_NEAR(model.log_prob(u, no_ints, nullptr), full_density(u), 1e-12);
  EXPECT_NEAR(model.log_prob_jacobian(u, no_ints, nullptr),
              full_density(u) + log_jacobian(u), 1e-12);
  // On doubles the propto flavours keep no density term.
  EXPECT_EQ(model.log_prob_propto(u, no_ints, nullptr), 0.0);
  // The Jacobian is added while the parameters are read, apart from the density terms, so it
  // survives when those vanish.
  EXPECT_NEAR(model.log_prob_propto_jacobian(u, no_ints, nullptr),
              log_jacobian(u), 1e-14);
}

TEST_F(ModelBaseCrtp, EigenFormsEqualStdVectorForms) {
  std::vector<double> u = point;
  Eigen::VectorXd e = to_eigen(point);
  // Exact equality on purpose: the container type must not change a single bit of the result, so
  // no tolerance is given.
  EXPECT_EQ(model.log_prob(e, nullptr), model.log_prob(u, no_ints, nullptr));
  EXPECT_EQ(model.log_prob_jacobian(e, nullptr),
            model.log_prob_jacobian(u, no_ints, nullptr));
  EXPECT_EQ(model.log_prob_propto(e, nullptr),
            model.log_prob_propto(u, no_ints, nullptr));
  EXPECT_EQ(model.log_prob_propto_jacobian(e, nullptr),
            model.log_prob_propto_jacobian(u, no_ints, nullptr));

  std::vector<var> uv = to_var(point);
  Eigen::Matrix<var, -1, 1> ev = to_eigen_var(point);
  EXPECT_EQ(model.log_prob(ev, nullptr).val(),
            model.log_prob(uv, no_ints, nullptr).val());
  EXPECT_EQ(model.log_prob_jacobian(ev, nullptr).val(),
            model.log_prob_jacobian(uv, no_ints, nullptr).val());
  EXPECT_EQ(model.log_prob_propto(ev, nullptr).val(),
            model.log_prob_propto(uv, no_ints, nullptr).val());
  EXPECT_EQ(model.log_prob_propto_jacobian(ev, nullptr).val(),
            model.log_prob_propto_jacobian(uv, no_ints, nullptr).val());
}

TEST_F(ModelBaseCrtp, VarFormsMatchDoubleFormsUpToTheDroppedConstants) {
  std::vector<var> uv = to_var(point);
  std::vector<double> u = point;
  EXPECT_NEAR(model.log_prob(uv, no_ints, nullptr).val(),
              model.log_prob(u, no_ints, nullptr), 1e-12);
  EXPECT_NEAR(model.log_prob_jacobian(uv, no_ints, nullptr).val(),
              model.log_prob_jacobian(u, no_ints, nullptr), 1e-12);
  // Eight normal terms, each without 0.5 log(2 pi).
  const double dropped = 8 * 0.9189385332046728;
  // Dropping a negative constant raises the value, hence plus. Eight terms are one for mu, four
  // for theta and three for y, together about 7.35151.
  EXPECT_NEAR(model.log_prob_propto(uv, no_ints, nullptr).val(),
              full_density(u) + dropped, 1e-12);
  EXPECT_NEAR(model.log_prob_propto_jacobian(uv, no_ints, nullptr).val(),
              full_density(u) + dropped + log_jacobian(u), 1e-12);
}

TEST_F(ModelBaseCrtp, WriteArraySizesTheRowByTheFlags) {
  boost::random::mixmax rng;
  std::vector<double> u = point;
  std::vector<double> out;
  model.write_array(rng, u, no_ints, out, false, false, nullptr);
  EXPECT_EQ(out.size(), 6u);
  // The toy model has no transformed parameters, so this flag alone adds no entry.
  model.write_array(rng, u, no_ints, out, true, false, nullptr);
  EXPECT_EQ(out.size(), 6u);
  model.write_array(rng, u, no_ints, out, true, true, nullptr);
  ASSERT_EQ(out.size(), 7u);
  std::vector<std::string> names;
  model.constrained_param_names(names, true, true);
  EXPECT_EQ(names.size(), out.size());
  EXPECT_DOUBLE_EQ(out[0], 0.3);
  EXPECT_DOUBLE_EQ(out[1], std::exp(-0.4));
  // theta[2][1] comes before theta[1][2] in the row: first index fastest.
  EXPECT_NEAR(out[3], -1 + 4 / (1 + std::exp(-0.7)), 1e-15);
  EXPECT_NEAR(out[4], -1 + 4 / (1 + std::exp(1.1)), 1e-15);
  // mu_plus is mu[1] + theta[1, 2], and theta[1, 2] sits at index 4: about 0.3 - 0.00104 =
  // 0.29896.
  EXPECT_DOUBLE_EQ(out[6], out[0] + out[4]);

  Eigen::VectorXd e = to_eigen(point);
  Eigen::VectorXd eout;
  model.write_array(rng, e, eout, true, true, nullptr);
  // The model ignores the generator, so a second call gives the same row and exact comparison
  // holds.
  EXPECT_EQ(eout, to_eigen(out));
}

TEST_F(ModelBaseCrtp, WriteArrayLeavesNaNWhereAFailingModelDidNotWrite) {
  boost::random::mixmax rng;
  // Too short: mu and sigma are written, theta's read fails.
  std::vector<double> u = {0.3, -0.4, 0.2};
  // Starts with the wrong length and a marker value, so the checks below show that the row was
  // resized to 7 and that no 99 is left in the entries the model did not reach.
  std::vector<double> out(10, 99.0);
  EXPECT_THROW(model.write_array(rng, u, no_ints, out, true, true, nullptr),
               std::runtime_error);
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0], 0.3);
  // Starts at 2 because index 1 holds sigma, which was written before theta's read failed.
  for (std::size_t i = 2; i < out.size(); ++i) EXPECT_TRUE(std::isnan(out[i]));

  Eigen::VectorXd e(3);
  e << 0.3, -0.4, 0.2;
  Eigen::VectorXd eout = Eigen::VectorXd::Constant(7, 99.0);
  const double* storage = eout.data();
  EXPECT_THROW(model.write_array(rng, e, eout, true, true, nullptr),
               std::runtime_error);
  ASSERT_EQ(eout.size(), 7);
  EXPECT_EQ(eout.data(), storage);  // same length: storage kept
  for (Eigen::Index i = 2; i < eout.size(); ++i)
    EXPECT_TRUE(std::isnan(eout(i)));
}

TEST_F(ModelBaseCrtp, FailuresPassThroughLocated) {
  std::vector<double> u = point;
  u[0] = std::numeric_limits<double>::quiet_NaN();
  try {
    model.log_prob(u, no_ints, nullptr);
    FAIL() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(),
                 "Exception: normal_lpdf: Random variable is nan, but must be "
                 "not nan! (in 'toy.velk', line 9, column 2 to column 25)");
  }
  std::vector<double> short_u = {1.0};
  try {
    model.log_prob_jacobian(short_u, no_ints, nullptr);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Exception: no more scalars to read (in 'toy.velk', line 5, "
                 "column 2 to column 32)");
  }
}

TEST_F(ModelBaseCrtp, ModelBaseDispatchesToTheAdapter) {
  // Calls through the base reference must reach the same evaluation as calls on the concrete type,
  // and see the parameter count set in the toy model's constructor.
  const velk::model::model_base& base = model;
  std::vector<double> u = point;
  EXPECT_EQ(base.log_prob_jacobian(u, no_ints, nullptr),
            model.log_prob_jacobian(u, no_ints, nullptr));
  EXPECT_EQ(base.num_params_r(), 6u);
}

}  // namespace
