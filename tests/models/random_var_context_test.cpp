// Random initial values offered as a data context.

#include "korvex_data.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/io/chained_var_context.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/model/random_var_context.hpp>
#include <velk/model/model_base_crtp.hpp>

#include <gtest/gtest.h>
#include <boost/random/mixmax.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using korvex_model_namespace::korvex_model;
using korvex_test::constant_data;
using korvex_test::format;
using velk::io::random_var_context;

// 2 conditions, 3 subjects: 20 unconstrained values.
korvex_model model_2x3() {
  // The 20 values are four group vectors of 2 and two 2 x 3 subject arrays: 4 * 2 + 2 * 6. The
  // tests below rely on this count and on beta_mu taking coordinates 0 and 1.
  return korvex_test::make_model(constant_data(2, 3, 2, 1, 50.0), format::json);
}

TEST(RandomVarContext, InitZeroDrawsNothing) {
  korvex_model m = model_2x3();
  // Runs with a positive radius as well as 0, to show that the flag alone decides: with it set, a
  // radius of 2 still gives the zero point and leaves the engine as it was.
  for (double radius : {0.0, 2.0}) {
    boost::random::mixmax rng(11);
    const boost::random::mixmax before = rng;
    random_var_context ctx(m, rng, radius, true);
    EXPECT_TRUE(before == rng) << "radius " << radius;
    EXPECT_EQ(std::vector<double>(20, 0.0), ctx.unconstrained_draw());
    // The context offers constrained values, so the zero point appears as 5, 0 and 1 here while
    // unconstrained_draw still reports zeros.
    EXPECT_EQ(std::vector<double>(2, 5.0), ctx.vals_r("beta_mu"));
    EXPECT_EQ(std::vector<double>(2, 0.0), ctx.vals_r("phi_mu"));
    EXPECT_EQ(std::vector<double>(2, 1.0), ctx.vals_r("beta_sd"));
    EXPECT_EQ(std::vector<double>(2, 1.0), ctx.vals_r("phi_sd"));
    EXPECT_EQ(std::vector<double>(6, 5.0), ctx.vals_r("beta"));
    EXPECT_EQ(std::vector<double>(6, 0.0), ctx.vals_r("phi"));
  }
}

// A radius of 0 without the flag also means no draws (a uniform on the
// empty interval (0, 0) would never return).
TEST(RandomVarContext, RadiusZeroWithoutFlagDrawsNothing) {
  korvex_model m = model_2x3();
  boost::random::mixmax rng(11);
  const boost::random::mixmax before = rng;
  random_var_context ctx(m, rng, 0.0, false);
  // The engine's state is compared as well as the values, because zeros alone would not rule out
  // numbers drawn and thrown away.
  EXPECT_TRUE(before == rng);
  EXPECT_EQ(std::vector<double>(20, 0.0), ctx.unconstrained_draw());
}

// One uniform draw on (-R, R) per coordinate, in index order.
TEST(RandomVarContext, OneDrawPerCoordinateInOrder) {
  korvex_model m = model_2x3();
  boost::random::mixmax rng(3);
  // A second engine in the same state, used to repeat the draws by hand. It has to be copied
  // before the context is built, since the constructor advances rng.
  boost::random::mixmax replay = rng;
  random_var_context ctx(m, rng, 2.0, false);
  boost::random::uniform_real_distribution<double> unif(-2.0, 2.0);
  const std::vector<double> draw = ctx.unconstrained_draw();
  ASSERT_EQ(20u, draw.size());
  for (std::size_t i = 0; i < draw.size(); ++i) {
    // Exact equality, because the same distribution on the same engine state gives the same
    // double. Drawing in any other order would pair values with the wrong coordinates.
    EXPECT_EQ(unif(replay), draw[i]) << "coordinate " << i;
    EXPECT_LE(-2.0, draw[i]);
    EXPECT_GE(2.0, draw[i]);
  }
  // Equal end states rule out extra draws after the twentieth.
  EXPECT_TRUE(replay == rng);
}

TEST(RandomVarContext, ReproducibleFromTheSeed) {
  korvex_model m = model_2x3();
  // Two engines with one seed. The first context advances only a, so b can still reproduce it,
  // while the third context continues from where a stopped and gets a different point.
  boost::random::mixmax a(42), b(42);
  random_var_context first(m, a, 1.5, false);
  random_var_context same(m, b, 1.5, false);
  EXPECT_EQ(first.unconstrained_draw(), same.unconstrained_draw());
  random_var_context next(m, a, 1.5, false);
  EXPECT_NE(first.unconstrained_draw(), next.unconstrained_draw());
}

// The constrained values unconstrain back to the drawn point.
TEST(RandomVarContext, ValuesUnconstrainToTheDraw) {
  korvex_model m = model_2x3();
  boost::random::mixmax rng(8);
  random_var_context ctx(m, rng, 2.0, false);
  std::vector<int> params_i;
  std::vector<double> x;
  // Closes the circle: the context turned the draw into constrained values, and transform_inits
  // reads those by name and maps them back. The tolerance allows for rounding in the two
  // transforms.
  m.transform_inits(ctx, params_i, x, nullptr);
  const std::vector<double> draw = ctx.unconstrained_draw();
  ASSERT_EQ(draw.size(), x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    EXPECT_NEAR(draw[i], x[i], 1e-10) << "coordinate " << i;
  // Condition comes first in the dimensions, then subject. A group vector has the single dimension
  // 2.
  EXPECT_EQ(std::vector<std::size_t>({2, 3}), ctx.dims_r("beta"));
  EXPECT_EQ(std::vector<std::size_t>({2}), ctx.dims_r("phi_sd"));
}

TEST(RandomVarContext, NamesAndQueries) {
  korvex_model m = model_2x3();
  boost::random::mixmax rng;
  random_var_context ctx(m, rng, 2.0, false);
  // Filled beforehand to show that names_r replaces the list and does not append to it.
  std::vector<std::string> names{"stale"};
  ctx.names_r(names);
  EXPECT_EQ((std::vector<std::string>{"beta_mu", "phi_mu", "beta_sd", "phi_sd",
                                      "beta", "phi"}),
            names);
  ctx.names_i(names);
  EXPECT_TRUE(names.empty());
  // The context holds only real values, so the integer queries say no even for beta, which it does
  // hold as a real. Asking for an absent name gives empty results and does not throw.
  for (const char* name : {"beta", "nSubjects", "log_lik", "choice"}) {
    EXPECT_FALSE(ctx.contains_i(name)) << name;
    EXPECT_TRUE(ctx.vals_i(name).empty()) << name;
    EXPECT_TRUE(ctx.dims_i(name).empty()) << name;
  }
  // Only parameters are offered, so data and generated quantities are absent. The last entry, a
  // prefix of beta, checks that names are matched whole.
  for (const char* name : {"nSubjects", "log_lik", "log_lik_subject", "bet"}) {
    EXPECT_FALSE(ctx.contains_r(name)) << name;
    EXPECT_TRUE(ctx.vals_r(name).empty()) << name;
    EXPECT_TRUE(ctx.dims_r(name).empty()) << name;
  }
  EXPECT_TRUE(ctx.contains_r("phi"));
  // Pairs of values as complex numbers; an odd count gives none.
  const std::vector<double> mu = ctx.vals_r("beta_mu");
  // Consecutive values become the real and imaginary parts: the two beta_mu values make one
  // number, and the six of beta make three.
  const auto c = ctx.vals_c("beta_mu");
  ASSERT_EQ(1u, c.size());
  EXPECT_EQ(mu[0], c[0].real());
  EXPECT_EQ(mu[1], c[0].imag());
  EXPECT_EQ(3u, ctx.vals_c("beta").size());
  EXPECT_TRUE(ctx.vals_c("nTrials").empty());

  // With a single condition beta_mu has one value, which cannot be paired.
  korvex_model one =
      korvex_test::make_model(constant_data(1, 1, 1, 1, 5.0), format::json);
  random_var_context odd(one, rng, 2.0, false);
  EXPECT_TRUE(odd.vals_c("beta_mu").empty());
}

TEST(RandomVarContext, ValidateDims) {
  korvex_model m = model_2x3();
  boost::random::mixmax rng;
  random_var_context ctx(m, rng, 2.0, false);
  EXPECT_NO_THROW(
      ctx.validate_dims("parameter initialization", "beta", "double", {2, 3}));
  try {
    // The dimensions are the ones just accepted, so the base type is the only reason left for the
    // exception.
    ctx.validate_dims("parameter initialization", "beta", "int", {2, 3});
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string("int variable contained non-int values; processing "
                          "stage=parameter initialization; variable "
                          "name=beta; base type=int"),
              e.what());
  }
}

// Chained behind the user's values: given values win, the draw fills in
// the rest, and a name neither holds stays empty.
TEST(RandomVarContext, ChainedBehindUserValues) {
  korvex_model m = model_2x3();
  // Gives one of the six parameters and one name the model does not have. The extra name must not
  // disturb the initialization.
  auto user = korvex_test::read_text("beta_mu <- c(2.5, 7.5)\nnoise <- 3\n",
                                     format::rdump);
  boost::random::mixmax rng(1);
  random_var_context random(m, rng, 2.0, false);
  velk::io::chained_var_context chain(*user, random);
  EXPECT_EQ(std::vector<double>({2.5, 7.5}), chain.vals_r("beta_mu"));
  EXPECT_EQ(random.vals_r("phi"), chain.vals_r("phi"));
  EXPECT_TRUE(chain.vals_r("log_lik").empty());

  std::vector<int> params_i;
  std::vector<double> x;
  m.transform_inits(chain, params_i, x, nullptr);
  const std::vector<double> draw = random.unconstrained_draw();
  // The given values must reach the model, not the random ones. For beta_mu the unconstrained
  // value is the logit of its position between 0 and 10: 2.5 lies a quarter of the way, giving
  // log(1/3), about -1.0986, and 7.5 gives the same with a plus sign.
  EXPECT_NEAR(std::log(0.25 / 0.75), x[0], 1e-12);
  EXPECT_NEAR(std::log(0.75 / 0.25), x[1], 1e-12);
  // Starts at 2 because the user supplied both coordinates of beta_mu. The other 18 come from the
  // draw.
  for (std::size_t i = 2; i < x.size(); ++i)
    EXPECT_NEAR(draw[i], x[i], 1e-10) << "coordinate " << i;
}

TEST(RandomVarContext, BadRadiusIsRefused) {
  korvex_model m = model_2x3();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct row {
    double radius;
    const char* message;
  };
  // NaN needs its own row because every ordered comparison with it is false, so a bare test for a
  // negative radius would let it through. Infinity is likewise not caught by a sign test.
  const row rows[] = {
      {-1.0,
       "random_var_context: Initial radius is -1, but must be finite and "
       "non-negative!"},
      {nan,
       "random_var_context: Initial radius is nan, but must be finite and "
       "non-negative!"},
      {inf,
       "random_var_context: Initial radius is inf, but must be finite and "
       "non-negative!"},
  };
  for (const row& r : rows) {
    boost::random::mixmax rng;
    const boost::random::mixmax before = rng;
    try {
      random_var_context ctx(m, rng, r.radius, false);
      ADD_FAILURE() << "no exception for " << r.radius;
    } catch (const std::domain_error& e) {
      EXPECT_EQ(std::string(r.message), e.what());
    }
    // The radius is checked before the first draw, so a refused call leaves the engine where it
    // was and the caller can go on with it.
    EXPECT_TRUE(before == rng);
    // With the flag set the radius is not used.
    EXPECT_NO_THROW(random_var_context(m, rng, r.radius, true));
  }
}

// A model without parameters: nothing drawn, nothing offered.
class no_parameters : public velk::model::model_base_crtp<no_parameters> {
 public:
  // The base class is told that there are 0 unconstrained coordinates, which is what leaves the
  // context with nothing to draw.
  no_parameters() : model_base_crtp<no_parameters>(0) {}
  std::string model_name() const override { return "none"; }
  std::vector<std::string> model_compile_info() const override { return {}; }
  void get_param_names(std::vector<std::string>& names, bool,
                       bool) const override {
    // Clears rather than leaves the list, so names from an earlier call cannot survive.
    names.clear();
  }
  void get_dims(std::vector<std::vector<std::size_t>>& dims, bool,
                bool) const override {
    dims.clear();
  }
  void constrained_param_names(std::vector<std::string>&, bool,
                               bool) const override {}
  void unconstrained_param_names(std::vector<std::string>&, bool,
                                 bool) const override {}
  // The density is the constant 0, converted to whatever scalar type the caller's vector holds.
  template <bool, bool, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR&, VecI&, std::ostream*) const {
    return 0.0;
  }
  // Leaves the output as it was passed in, since there are no values to write.
  template <typename RNG, typename VecR, typename VecI, typename VecVar>
  void write_array_impl(RNG&, VecR&, VecI&, VecVar&, bool, bool,
                        std::ostream*) const {}
  void transform_inits(const velk::io::var_context&, Eigen::VectorXd&,
                       std::ostream*) const override {}
  void transform_inits(const velk::io::var_context&, std::vector<int>&,
                       std::vector<double>&, std::ostream*) const override {}
  void unconstrain_array(const Eigen::VectorXd&, Eigen::VectorXd&,
                         std::ostream*) const override {}
  void unconstrain_array(const std::vector<double>&, std::vector<double>&,
                         std::ostream*) const override {}
  // These counts have to agree with the empty names and dimensions reported above.
  std::size_t num_constrained_params() const { return 0; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 0; }
};

TEST(RandomVarContext, ModelWithoutParameters) {
  no_parameters m;
  boost::random::mixmax rng(5);
  const boost::random::mixmax before = rng;
  // The radius is positive and the flag is off, so only the lack of coordinates can keep the
  // engine from moving.
  random_var_context ctx(m, rng, 2.0, false);
  EXPECT_TRUE(before == rng);
  EXPECT_TRUE(ctx.unconstrained_draw().empty());
  std::vector<std::string> names{"x"};
  ctx.names_r(names);
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(ctx.contains_r("x"));
}

}  // namespace
