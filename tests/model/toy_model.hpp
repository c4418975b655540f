/*
 * Provides a small hand-written model for the tests, covering density evaluation, the constrained
 * row, names and sizes, and the way back from constrained to unconstrained values. log_prob_impl
 * and write_array_impl read the unconstrained vector through a deserializer; transform_inits and
 * unconstrain_array fill that vector through a serializer. These paths must agree on the order mu,
 * sigma, theta, because values are matched by position alone. The methods that read or write
 * parameters keep a statement number, with which a failure is rethrown with its place in the model
 * source.
 */
#ifndef VELK_TESTS_MODEL_TOY_MODEL_HPP
#define VELK_TESTS_MODEL_TOY_MODEL_HPP

// A small model written the way the model compiler writes one:
//
//   data { int N; array[N] real y; }
//   parameters {
//     array[1] real mu;
//     array[1] real<lower=0> sigma;
//     array[2, 2] real<lower=-1, upper=3> theta;
//   }
//   model {
//     mu[1] ~ normal(0, 10);
//     theta[i, j] ~ normal(1, 1);            // every i, j
//     y[n] ~ normal(mu[1] + theta[1, 1] - theta[2, 2], sigma[1]);
//   }
//   generated quantities { real mu_plus = mu[1] + theta[1, 2]; }
//
// The unconstrained vector is mu, log sigma, then theta row by row
// (theta[1, 1], theta[1, 2], theta[2, 1], theta[2, 2]); the constrained
// row runs the first index fastest. print_text, when not empty, is printed
// to the message stream by every log-density evaluation.

#include <velk/io/var_context.hpp>
#include <velk/lang/rethrow_located.hpp>
#include <velk/math/prob/normal_lpdf.hpp>
#include <velk/math/rev.hpp>
#include <velk/model/indexing/assign.hpp>
#include <velk/model/indexing/rvalue.hpp>
#include <velk/model/model_base_crtp.hpp>
#include <velk/model/transform/deserializer.hpp>
#include <velk/model/transform/serializer.hpp>

#include <cstddef>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace toy_model_namespace {

// Indexed by current_statement__: 1 to 3 are the parameter declarations, 4 to 6 the model
// statements and 7 the generated quantity. Adding or moving an entry means renumbering the
// assignments in the methods below.
inline const char* const locations_array__[] = {
    " (found before start of program)",
    " (in 'toy.velk', line 4, column 2 to column 19)",
    " (in 'toy.velk', line 5, column 2 to column 32)",
    " (in 'toy.velk', line 6, column 2 to column 45)",
    " (in 'toy.velk', line 9, column 2 to column 25)",
    " (in 'toy.velk', line 10, column 2 to column 30)",
    " (in 'toy.velk', line 11, column 2 to column 64)",
    " (in 'toy.velk', line 13, column 23 to column 57)",
};

// Inherits the public log_prob and write_array calls from the base, which is given this type as
// its template argument; the two _impl templates hold the model-specific work.
class toy_model final : public velk::model::model_base_crtp<toy_model> {
 public:
  // In the initializer list the outer y is the member and the inner one the parameter. In the body
  // the same name would mean the moved-from parameter.
  explicit toy_model(std::vector<double> y, std::string print_text = "")
      : y(std::move(y)), print_text(std::move(print_text)) {
    // One mu, one sigma and four theta values. It is a base member, so it can't be set in the
    // initializer list. The transforms below size their output with it.
    num_unconstrained = 6;
  }

  ~toy_model() override {}

  std::string model_name() const override { return "toy_model"; }
  std::vector<std::string> model_compile_info() const override {
    return compile_info;
  }

  // These counts must match what write_array_impl writes, which is 6 values, or 7 with mu_plus.
  std::size_t num_constrained_params() const { return 6; }
  std::size_t num_transformed_params() const { return 0; }
  std::size_t num_generated_quantities() const { return 1; }

  // T__ follows the element type of params_r__, so one body serves doubles and vars. propto__ is
  // passed on to the density terms and jacobian__ to the constrained reads; neither changes the
  // order in which scalars are read.
  template <bool propto__, bool jacobian__, typename VecR, typename VecI>
  typename VecR::value_type log_prob_impl(VecR& params_r__, VecI& params_i__,
                                          std::ostream* pstream__) const {
    using T__ = typename VecR::value_type;
    using velk::model::index_uni;
    using velk::model::rvalue;
    // Must exist before the parameters are read, since the constrained reads take it and add their
    // log-Jacobian to it.
    T__ lp__(0.0);
    velk::io::deserializer<T__> in__(params_r__, params_i__);
    // Declared outside the try block so that the handler can see it. Each step sets it first, as a
    // failure is reported at the last number set.
    int current_statement__ = 0;
    try {
      current_statement__ = 1;
      std::vector<T__> mu = in__.template read<std::vector<T__>>(1);
      current_statement__ = 2;
      std::vector<T__> sigma =
          in__.template read_constrain_lb<std::vector<T__>, jacobian__>(0, lp__,
                                                                        1);
      current_statement__ = 3;
      // Each value becomes -1 + 4 / (1 + exp(-u)), filled row by row. An unconstrained 0 gives 1,
      // the middle of the interval.
      std::vector<std::vector<T__>> theta =
          in__.template read_constrain_lub<std::vector<std::vector<T__>>,
                                           jacobian__>(-1, 3, lp__, 2, 2);
      // Comes after the reads and before the density terms: a vector that is too short prints
      // nothing, while a NaN in mu still prints.
      if (pstream__ != nullptr && !print_text.empty()) *pstream__ << print_text;
      current_statement__ = 4;
      // The constants are wrapped in T__, so the term sees one scalar type throughout. With vars
      // the propto form then keeps -log(10) and drops only 0.5 log(2 pi), which the tests count
      // on.
      lp__ = lp__ + velk::math::normal_lpdf<propto__>(
                        rvalue(mu, "mu", index_uni(1)), T__(0), T__(10));
      current_statement__ = 5;
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j)
          lp__ = lp__ + velk::math::normal_lpdf<propto__>(
                            rvalue(theta, "theta", index_uni(i), index_uni(j)),
                            T__(1), T__(1));
      current_statement__ = 6;
      // Computed once and shared by the y terms, so with vars they depend on the same node.
      const T__ location = rvalue(mu, "mu", index_uni(1)) +
                           rvalue(theta, "theta", index_uni(1), index_uni(1)) -
                           rvalue(theta, "theta", index_uni(2), index_uni(2));
      // The indices are 1-based, so n runs to y.size() inclusive. With no data the loop is skipped
      // and mu and theta keep their own terms.
      for (std::size_t n = 1; n <= y.size(); ++n)
        lp__ = lp__ + velk::math::normal_lpdf<propto__>(
                          T__(rvalue(y, "y", index_uni(static_cast<int>(n)))),
                          location, rvalue(sigma, "sigma", index_uni(1)));
    } catch (const std::exception& e) {
      // Throws again with the location added to the message; the tests still catch it as
      // std::domain_error or std::runtime_error.
      velk::lang::rethrow_located(e, locations_array__[current_statement__]);
    }
    return lp__;
  }

  // vars__ must arrive with its final length, as nothing here resizes it. Slots not reached
  // because of a failure keep what the caller put there.
  template <typename RNG, typename VecR, typename VecI, typename VecOut>
  void write_array_impl(RNG& /*rng*/, VecR& params_r__, VecI& params_i__,
                        VecOut& vars__, bool /*include_transformed*/,
                        bool include_generated,
                        std::ostream* /*pstream__*/) const {
    using velk::model::index_uni;
    using velk::model::rvalue;
    // Only fills the accumulator argument of the constrained reads, which leave it unchanged when
    // their Jacobian flag is false.
    double lp__ = 0.0;
    velk::io::deserializer<double> in__(params_r__, params_i__);
    velk::io::serializer<double> out__(vars__);
    int current_statement__ = 0;
    try {
      current_statement__ = 1;
      std::vector<double> mu = in__.template read<std::vector<double>>(1);
      // Written straight after its read, so mu stays in the row if a later read fails.
      out__.write(mu[0]);
      current_statement__ = 2;
      std::vector<double> sigma =
          in__.template read_constrain_lb<std::vector<double>, false>(0, lp__,
                                                                      1);
      out__.write(sigma[0]);
      current_statement__ = 3;
      std::vector<std::vector<double>> theta =
          in__.template read_constrain_lub<std::vector<std::vector<double>>,
                                           false>(-1, 3, lp__, 2, 2);
      // The column index is the outer loop, so the order is theta[1, 1], theta[2, 1], theta[1, 2],
      // theta[2, 2], although the input held them row by row. constrained_param_names must list
      // them the same way.
      for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 2; ++i)
          out__.write(rvalue(theta, "theta", index_uni(i), index_uni(j)));
      if (!include_generated) return;
      current_statement__ = 7;
      out__.write(rvalue(mu, "mu", index_uni(1)) +
                  rvalue(theta, "theta", index_uni(1), index_uni(2)));
    } catch (const std::exception& e) {
      velk::lang::rethrow_located(e, locations_array__[current_statement__]);
    }
  }

  void get_param_names(std::vector<std::string>& names,
                       bool /*include_transformed*/ = true,
                       bool include_generated = true) const override {
    names = {"mu", "sigma", "theta"};
    if (include_generated) names.emplace_back("mu_plus");
  }

  void get_dims(std::vector<std::vector<std::size_t>>& dims,
                bool /*include_transformed*/ = true,
                bool include_generated = true) const override {
    dims = {{1}, {1}, {2, 2}};
    // A scalar has no dimensions, so mu_plus gets an empty list and not {1}.
    if (include_generated) dims.emplace_back();
  }

  void constrained_param_names(std::vector<std::string>& names,
                               bool /*include_transformed*/ = true,
                               bool include_generated = true) const override {
    names = {"mu.1",      "sigma.1",   "theta.1.1",
             "theta.2.1", "theta.1.2", "theta.2.2"};
    if (include_generated) names.emplace_back("mu_plus");
  }

  void unconstrained_param_names(std::vector<std::string>& names,
                                 bool /*include_transformed*/ = true,
                                 bool include_generated = true) const override {
    // Here theta.1.2 comes before theta.2.1, the reverse of the constrained names, because the
    // unconstrained vector holds theta by rows. With include_generated false the six names pair
    // with its entries.
    names = {"mu.1",      "sigma.1",   "theta.1.1",
             "theta.1.2", "theta.2.1", "theta.2.2"};
    if (include_generated) names.emplace_back("mu_plus");
  }

  void transform_inits(const velk::io::var_context& context,
                       Eigen::VectorXd& params_r,
                       std::ostream* msg_stream) const override {
    std::vector<int> params_i;
    std::vector<double> values(num_unconstrained, 0.0);
    transform_inits(context, params_i, values, msg_stream);
    // Copies out of the local vector, and only after the other overload has succeeded; if that
    // throws, params_r keeps its old content.
    params_r = Eigen::Map<Eigen::VectorXd>(values.data(), values.size());
  }

  void transform_inits(const velk::io::var_context& context,
                       std::vector<int>& /*params_int*/,
                       std::vector<double>& params_r,
                       std::ostream* msg_stream) const override {
    if (msg_stream != nullptr) *msg_stream << transform_text;
    // The serializer writes into existing slots, so the size has to be set before it is built.
    // Unlike the Eigen overload, a failure here leaves params_r partly written.
    params_r.resize(num_unconstrained);
    velk::io::serializer<double> out__(params_r);
    int current_statement__ = 0;
    try {
      current_statement__ = 1;
      // The dimensions are checked before the values are fetched, since the [0] here and the
      // indexing in theta_from_flat rely on the element count.
      context.validate_dims("parameter initialization", "mu", "double", {1});
      out__.write(context.vals_r("mu")[0]);
      current_statement__ = 2;
      context.validate_dims("parameter initialization", "sigma", "double", {1});
      out__.write_free_lb(0, context.vals_r("sigma"));
      current_statement__ = 3;
      context.validate_dims("parameter initialization", "theta", "double",
                            {2, 2});
      out__.write_free_lub(-1, 3, theta_from_flat(context.vals_r("theta")));
    } catch (const std::exception& e) {
      velk::lang::rethrow_located(e, locations_array__[current_statement__]);
    }
  }

  void unconstrain_array(const Eigen::VectorXd& constrained,
                         Eigen::VectorXd& params_r,
                         std::ostream* /*msg_stream*/) const override {
    // Fills the output with NaN so that entries not reached after a failure are recognisable.
    // constrained and params_r must be different vectors, or the input would be overwritten before
    // it is read.
    params_r = Eigen::VectorXd::Constant(
        num_unconstrained, std::numeric_limits<double>::quiet_NaN());
    unconstrain_impl(constrained, params_r);
  }

  void unconstrain_array(const std::vector<double>& constrained,
                         std::vector<double>& params_r,
                         std::ostream* msg_stream) const override {
    if (msg_stream != nullptr) *msg_stream << transform_text;
    params_r = std::vector<double>(num_unconstrained,
                                   std::numeric_limits<double>::quiet_NaN());
    unconstrain_impl(constrained, params_r);
  }

 private:
  // theta[i][j] from values with the first index fastest.
  static std::vector<std::vector<double>> theta_from_flat(
      const std::vector<double>& flat) {
    // flat needs four values; the callers ensure this with a dimension check or a read of exactly
    // 4. From {1, 2, 3, 4} the rows become {1, 3} and {2, 4}: i = 2, j = 1 takes flat[1], and i =
    // 1, j = 2 takes flat[2].
    std::vector<std::vector<double>> theta(2, std::vector<double>(2));
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 2; ++i)
        velk::model::assign(theta, flat[(i - 1) + 2 * (j - 1)], "theta",
                            velk::model::index_uni(i),
                            velk::model::index_uni(j));
    return theta;
  }

  // Uses plain reads, as the input is already constrained, and applies the inverse maps on
  // writing. It takes six values, so a trailing mu_plus is left unread. A value outside its bounds
  // throws with the location of its declaration.
  template <typename VecC, typename VecR>
  void unconstrain_impl(const VecC& constrained, VecR& params_r) const {
    const std::vector<int> params_i;
    velk::io::deserializer<double> in__(constrained, params_i);
    velk::io::serializer<double> out__(params_r);
    int current_statement__ = 0;
    try {
      current_statement__ = 1;
      std::vector<double> mu(1, std::numeric_limits<double>::quiet_NaN());
      velk::model::internal::assign_impl(
          mu, in__.template read<std::vector<double>>(1),
          "assigning variable mu");
      out__.write(mu[0]);
      current_statement__ = 2;
      out__.write_free_lb(0, in__.template read<std::vector<double>>(1));
      current_statement__ = 3;
      // Turns the order around: the input has the first index fastest, while the nested array is
      // written row by row.
      out__.write_free_lub(
          -1, 3, theta_from_flat(in__.template read<std::vector<double>>(4)));
    } catch (const std::exception& e) {
      velk::lang::rethrow_located(e, locations_array__[current_statement__]);
    }
  }

  // Data, read by log_prob_impl alone; each element adds one normal term.
  std::vector<double> y;
  std::string print_text;

 public:
  // The lines model_compile_info returns.
  std::vector<std::string> compile_info{"velkc_version = test"};
  // Printed to the message stream by transform_inits and by
  // unconstrain_array on standard vectors, before their work.
  std::string transform_text;
};

}  // namespace toy_model_namespace

#endif
