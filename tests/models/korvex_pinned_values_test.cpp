// The log density and the output row pinned bit for bit at fixed points, so
// that a faster evaluation cannot change a single value: every flavour, on
// double and on var (whose values differ in the last bits, the double form
// summing its exponentials vectorised), on both containers.

#include "korvex_data.hpp"

#include <models/korvex/korvex_model.hpp>
#include <velk/math/rev.hpp>

#include <boost/random/mixmax.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using korvex_model_namespace::korvex_model;
using velk::math::var;

// The two values part ways in the propto flavours. On double every density term is constant and
// dropped, leaving 0 or the Jacobian alone; on var only the normalising constants go.
struct pinned {
  double on_double, on_var;
};

// log_prob, log_prob_jacobian, log_prob_propto, log_prob_propto_jacobian.
struct pinned_point {
  pinned flavours[4];
  std::size_t row_size;
  std::uint64_t row_hash;
};

// Evaluates one flavour four times, on double and on var, each in a std::vector and in an Eigen
// vector. Both containers are held to the same expected number, so they must agree with each other
// to the last bit.
template <bool propto, bool jacobian>
void expect_flavour(const korvex_model& m, const std::vector<double>& theta,
                    const pinned& expected) {
  std::vector<int> params_i;
  Eigen::VectorXi params_i_eigen;
  std::vector<double> x = theta;
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ(expected.on_double,
            (m.log_prob_impl<propto, jacobian>(x, params_i, nullptr)));
  Eigen::VectorXd xe = Eigen::Map<const Eigen::VectorXd>(
      theta.data(), static_cast<Eigen::Index>(theta.size()));
  EXPECT_EQ(expected.on_double,
            (m.log_prob_impl<propto, jacobian>(xe, params_i_eigen, nullptr)));
  std::vector<var> xv(theta.begin(), theta.end());
  EXPECT_EQ(expected.on_var,
            (m.log_prob_impl<propto, jacobian>(xv, params_i, nullptr).val()));
  Eigen::Matrix<var, Eigen::Dynamic, 1> xve(theta.size());
  for (std::size_t i = 0; i < theta.size(); ++i) xve(i) = theta[i];
  EXPECT_EQ(expected.on_var,
            (m.log_prob_impl<propto, jacobian>(xve, params_i_eigen, nullptr)
                 .val()));
  // Only values are pinned here, so no reverse sweep runs, but both var evaluations have still put
  // nodes on the tape. They are released after the last value has been read.
  velk::math::recover_memory();
}

// FNV-1a over the bytes of every value: any change of any bit shows.
std::uint64_t bits_hash(const std::vector<double>& row) {
  std::uint64_t h = 1469598103934665603ull;
  for (double x : row) {
    std::uint64_t b;
    // Copying the bit pattern tells apart values that == does not, such as 0.0 and -0.0, and lets
    // a NaN be pinned.
    std::memcpy(&b, &x, sizeof b);
    // Shifting takes the bytes from lowest to highest whatever the machine's byte order. The
    // product wraps modulo 2^64, which is well defined for unsigned integers.
    for (int i = 0; i < 8; ++i) {
      h ^= (b >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  }
  return h;
}

void expect_pinned(const korvex_model& m, const std::vector<double>& theta,
                   const pinned_point& expected) {
  {
    SCOPED_TRACE("log_prob");
    expect_flavour<false, false>(m, theta, expected.flavours[0]);
  }
  {
    SCOPED_TRACE("log_prob_jacobian");
    expect_flavour<false, true>(m, theta, expected.flavours[1]);
  }
  {
    SCOPED_TRACE("log_prob_propto");
    expect_flavour<true, false>(m, theta, expected.flavours[2]);
  }
  {
    SCOPED_TRACE("log_prob_propto_jacobian");
    expect_flavour<true, true>(m, theta, expected.flavours[3]);
  }
  // A default-constructed generator starts from the same state on each call, so whatever the row
  // draws from it can be pinned too.
  boost::random::mixmax rng;
  std::vector<double> x = theta;
  std::vector<int> params_i;
  std::vector<double> row;
  // With both flags true the row holds more than the parameters: 143 values for a model with 4 * 2
  // + 2 * 6 = 20 of them.
  m.write_array(rng, x, params_i, row, true, true, nullptr);
  EXPECT_EQ(expected.row_size, row.size());
  EXPECT_EQ(expected.row_hash, bits_hash(row));
}

TEST(KorvexPinnedValues, RandomDataAtPointsNearAndFar) {
  const korvex_model m = korvex_test::make_model(
      korvex_test::random_data(2, 3, 40, 71), korvex_test::format::json);
  // One entry per width, in the order of the loop below. Hexadecimal literals give each double
  // exactly, without decimal rounding. In the first entry the last flavour on double, about 7.55,
  // is just the difference between the first two flavours: the Jacobian term.
  const pinned_point expected[] = {
      {{{-0x1.87934febfe921p+14, -0x1.87934febfe921p+14},
        {-0x1.87751aca4eb97p+14, -0x1.87751aca4eb97p+14},
        {0x0p+0, -0x1.8730419077441p+14},
        {0x1.e3521afd89fc4p+2, -0x1.87120c6ec76b7p+14}},
       143,
       0x81784c1fbeefd7fdull},
      {{{-0x1.e4156b8e8bb0fp+14, -0x1.e4156b8e8bb0fp+14},
        {-0x1.e3fae0fed43a2p+14, -0x1.e3fae0fed43a2p+14},
        {0x0p+0, -0x1.e3b25d330462fp+14},
        {0x1.a8a8fb776d378p+2, -0x1.e397d2a34cec2p+14}},
       143,
       0x47b0772ebd1b088dull},
      {{{-0x1.326ee1f8a4942p+21, -0x1.326ee1f8a4942p+21},
        {-0x1.326ef53a06f15p+21, -0x1.326ef53a06f15p+21},
        {0x0p+0, -0x1.326e1bdbed858p+21},
        {-0x1.341625d36e046p+1, -0x1.326e2f1d4fe2bp+21}},
       143,
       0x823847d0abb853beull}};
  std::mt19937 rng(2024);
  int k = 0;
  // All widths draw from one engine, so adding, removing or reordering a width moves every later
  // point and invalidates its pinned values. An added width also needs its own entry in expected.
  for (double width : {0.5, 2.0, 6.0}) {
    SCOPED_TRACE(width);
    std::uniform_real_distribution<double> u(-width, width);
    std::vector<double> theta(m.num_params_r());
    for (double& x : theta) x = u(rng);
    expect_pinned(m, theta, expected[k++]);
  }
}

TEST(KorvexPinnedValues, LargeExample) {
  auto data = korvex_test::read_file(
      korvex_test::example_path("large.data.json"));
  const korvex_model m(*data);
  const pinned_point expected[] = {
      {{{-0x1.a8970e1e97c36p+13, -0x1.a8970e1e97c36p+13},
        {-0x1.ab1e3b00a8e61p+13, -0x1.ab1e3b00a8e61p+13},
        {0x0p+0, -0x1.a0d9eef805aa8p+13},
        {-0x1.439671089157bp+6, -0x1.a3611bda16cd3p+13}},
       9158,
       0x7327bd5526e1aa54ull},
      {{{-0x1.c9132b01cf223p+17, -0x1.c9132b01cf223p+17},
        {-0x1.c90b0e177fa7bp+17, -0x1.c90b0e177fa7bp+17},
        {0x0p+0, -0x1.c897590f66011p+17},
        {0x1.039d49ef4ff83p+4, -0x1.c88f3c2516869p+17}},
       9158,
       0x148885c26924aaa4ull}};
  // Near where a fit lies, then anywhere in (-3, 3).
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<double> near;
  // The layout is that of 2 conditions and 30 subjects: eight group values, then 60 for beta and
  // 60 for phi. A centre of -3.5 puts beta_mu near 10 * inv_logit(-3.5) = 0.29, and -1 puts the
  // scales near exp(-1) = 0.37.
  for (double centre : {-3.5, 0.0, -1.0, -1.0})
    for (int c = 0; c < 2; ++c) near.push_back(centre + u(rng));
  for (int k = 0; k < 60; ++k) near.push_back(-3.5 + u(rng));
  for (int k = 0; k < 60; ++k) near.push_back(2 * u(rng));
  // These draws continue the engine used for near, so a change in how many values near takes would
  // also move far.
  std::uniform_real_distribution<double> w(-3, 3);
  std::vector<double> far(m.num_params_r());
  for (double& x : far) x = w(rng);
  {
    SCOPED_TRACE("near");
    expect_pinned(m, near, expected[0]);
  }
  {
    SCOPED_TRACE("far");
    expect_pinned(m, far, expected[1]);
  }
}

}  // namespace
