// The inverse mappings: parameters by name from a context, or from a flat
// row of constrained values, to the unconstrained vector.

#include <models/korvex/korvex_locations.hpp>
#include <models/korvex/korvex_model.hpp>
#include <models/korvex/korvex_parameters.hpp>
#include <models/korvex/read_data.hpp>

#include <velk/lang/rethrow_located.hpp>
#include <velk/model/indexing/assign.hpp>
#include <velk/model/indexing/index_uni.hpp>
#include <velk/model/transform/deserializer.hpp>
#include <velk/model/transform/serializer.hpp>

#include <cstddef>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace korvex_model_namespace {
namespace {

using velk::model::assign;
using velk::model::index_uni;

// Fills variables before they are assigned, so that a value never set shows up as NaN and not as a
// plausible number.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using array2 = std::vector<std::vector<double>>;

// Condition-fastest flat values into a [nC][nS] array: beta[c][s] takes
// flat value c + nC * s.
void fill_condition_fastest(array2& x, const std::vector<double>& flat,
                            const char* name, int nC, int nS) {
  // flat must hold at least nC * nS values, since pos__ is not compared with its size; the
  // callers' reads ask for exactly that many. With nC = 2 and nS = 3, flat value 3 goes to
  // x[1][1], because 1 + 2 * 1 = 3. The indices given to assign count from 1.
  std::size_t pos__ = 0;
  for (int sym1__ = 1; sym1__ <= nS; ++sym1__)
    for (int sym2__ = 1; sym2__ <= nC; ++sym2__) {
      assign(x, flat[pos__], name, index_uni(sym2__), index_uni(sym1__));
      ++pos__;
    }
}

// Unbounded values are written as they are, condition by condition.
template <typename Serializer>
void write_each(Serializer& out, const std::vector<double>& x) {
  for (double v : x) out.write(v);
}
template <typename Serializer>
void write_each(Serializer& out, const array2& x) {
  // The outer index moves slowest, so a [condition][subject] array leaves as x[0][0], x[0][1] and
  // so on, the order in which read_parameters takes it back.
  for (const std::vector<double>& inner : x) write_each(out, inner);
}

}  // namespace

void korvex_model::transform_inits(const velk::io::var_context& context__,
                                   Eigen::VectorXd& params_r__,
                                   std::ostream* pstream__) const {
  // A failure leaves the caller's vector untouched.
  std::vector<double> vars__(params_r__.size(), 0.0);
  // Whatever length the caller's vector had, the working copy now has one slot for each
  // unconstrained value.
  vars__.resize(num_unconstrained);
  transform_inits_impl(context__, vars__, pstream__);
  // Reached only if nothing was thrown, so the caller's vector is resized and overwritten with a
  // complete result.
  params_r__.resize(static_cast<Eigen::Index>(vars__.size()));
  for (std::size_t i = 0; i < vars__.size(); ++i)
    params_r__.coeffRef(static_cast<Eigen::Index>(i)) = vars__[i];
}

void korvex_model::transform_inits(const velk::io::var_context& context__,
                                   std::vector<int>& /* params_i__ */,
                                   std::vector<double>& params_r__,
                                   std::ostream* pstream__) const {
  // This overload works directly in the caller's vector: if a later parameter fails its transform,
  // the vector is already resized and holds the values written before the failure.
  params_r__.resize(num_unconstrained);
  transform_inits_impl(context__, params_r__, pstream__);
}

void korvex_model::transform_inits_impl(const velk::io::var_context& context__,
                                        std::vector<double>& vars__,
                                        std::ostream* /* pstream__ */) const {
  // Index into locations_array__ of the declaration being handled. It has to be set before each
  // step that can throw, because the catch block has nothing else to tell the steps apart.
  int current_statement__ = 0;
  try {
    // vars__ must already have its full length here; both callers resize it to num_unconstrained
    // first.
    velk::io::serializer<double> out__(vars__);
    const std::string stage__ = "parameter initialization";
    const std::vector<std::size_t> dims_c{
        static_cast<std::size_t>(nConditions)};
    const std::vector<std::size_t> dims_cs{
        static_cast<std::size_t>(nConditions),
        static_cast<std::size_t>(nSubjects)};

    // Every parameter is validated before any value is transformed.
    current_statement__ = 1;
    context__.validate_dims(stage__, "beta_mu", "double", dims_c);
    current_statement__ = 2;
    context__.validate_dims(stage__, "phi_mu", "double", dims_c);
    current_statement__ = 3;
    context__.validate_dims(stage__, "beta_sd", "double", dims_c);
    current_statement__ = 4;
    context__.validate_dims(stage__, "phi_sd", "double", dims_c);
    current_statement__ = 5;
    context__.validate_dims(stage__, "beta", "double", dims_cs);
    current_statement__ = 6;
    context__.validate_dims(stage__, "phi", "double", dims_cs);

    // The numbers start again at 1 because this second pass goes through the same declarations.
    // The order of the writes from here on must match the order of the reads in read_parameters.
    current_statement__ = 1;
    std::vector<double> beta_mu(nConditions, NaN);
    // Replaces the whole vector; read_flat_r has checked that exactly nConditions values came
    // back.
    beta_mu = read_flat_r(context__, "beta_mu", dims_c);
    // Uses the same bounds as the constraining read. With a different pair here, a value would not
    // survive the way to the unconstrained scale and back.
    out__.write_free_lub(bounds::beta_mu_lower, bounds::beta_mu_upper,
                         beta_mu);

    current_statement__ = 2;
    std::vector<double> phi_mu(nConditions, NaN);
    phi_mu = read_flat_r(context__, "phi_mu", dims_c);
    // phi_mu has no bounds, so its constrained and unconstrained values are the same.
    write_each(out__, phi_mu);

    current_statement__ = 3;
    std::vector<double> beta_sd(nConditions, NaN);
    beta_sd = read_flat_r(context__, "beta_sd", dims_c);
    out__.write_free_lb(bounds::beta_sd_lower, beta_sd);

    current_statement__ = 4;
    std::vector<double> phi_sd(nConditions, NaN);
    phi_sd = read_flat_r(context__, "phi_sd", dims_c);
    out__.write_free_lb(bounds::phi_sd_lower, phi_sd);

    current_statement__ = 5;
    array2 beta(nConditions, std::vector<double>(nSubjects, NaN));
    // The context's values come with the condition fastest and are regrouped by condition before
    // the transform.
    fill_condition_fastest(beta, read_flat_r(context__, "beta", dims_cs),
                           "assigning variable beta", nConditions, nSubjects);
    // Leaves with the subject fastest, so positions change: with 2 conditions and 3 subjects,
    // beta[1][0] is value 1 of the context's beta but value 3 of the beta block written here, both
    // counted from 0.
    out__.write_free_lub(bounds::beta_lower, bounds::beta_upper, beta);

    current_statement__ = 6;
    array2 phi(nConditions, std::vector<double>(nSubjects, NaN));
    fill_condition_fastest(phi, read_flat_r(context__, "phi", dims_cs),
                           "assigning variable phi", nConditions, nSubjects);
    write_each(out__, phi);
  } catch (const std::exception& e) {
    // Adds the location of the statement that was running to the error.
    velk::lang::rethrow_located(e, locations_array__[current_statement__]);
  }
}

// Undoes the parameter part of the row that write_array_impl produces: the same six blocks in the
// same order, with beta and phi condition-fastest. Only the parameters are read, so generated
// quantities that follow them in the row are ignored. vars__ must have its full length on entry.
template <typename VecVar, typename VecR>
void korvex_model::unconstrain_array_impl(const VecVar& params_constrained__,
                                          VecR& vars__) const {
  // The deserializer also takes an integer vector; no read below draws from it, so it stays empty.
  const std::vector<int> params_i__;
  velk::io::deserializer<double> in__(params_constrained__, params_i__);
  velk::io::serializer<double> out__(vars__);
  int current_statement__ = 0;
  try {
    current_statement__ = 1;
    std::vector<double> beta_mu(nConditions, NaN);
    assign(beta_mu, in__.read<std::vector<double>>(nConditions),
           "assigning variable beta_mu");
    out__.write_free_lub(bounds::beta_mu_lower, bounds::beta_mu_upper,
                         beta_mu);

    current_statement__ = 2;
    std::vector<double> phi_mu(nConditions, NaN);
    assign(phi_mu, in__.read<std::vector<double>>(nConditions),
           "assigning variable phi_mu");
    write_each(out__, phi_mu);

    current_statement__ = 3;
    std::vector<double> beta_sd(nConditions, NaN);
    assign(beta_sd, in__.read<std::vector<double>>(nConditions),
           "assigning variable beta_sd");
    out__.write_free_lb(bounds::beta_sd_lower, beta_sd);

    current_statement__ = 4;
    std::vector<double> phi_sd(nConditions, NaN);
    assign(phi_sd, in__.read<std::vector<double>>(nConditions),
           "assigning variable phi_sd");
    out__.write_free_lb(bounds::phi_sd_lower, phi_sd);

    // Both counts are converted before the multiplication, so the product is formed in std::size_t
    // and not in int.
    const std::size_t n_cs = static_cast<std::size_t>(nConditions) *
                             static_cast<std::size_t>(nSubjects);
    // The input runs with the condition fastest, the output with the
    // subject fastest within a condition.
    current_statement__ = 5;
    array2 beta(nConditions, std::vector<double>(nSubjects, NaN));
    // Takes the block as one flat vector, because a nested read would fill the array with the
    // subject fastest and mix up conditions and subjects.
    fill_condition_fastest(beta, in__.read<std::vector<double>>(n_cs),
                           "assigning variable beta", nConditions, nSubjects);
    out__.write_free_lub(bounds::beta_lower, bounds::beta_upper, beta);

    current_statement__ = 6;
    array2 phi(nConditions, std::vector<double>(nSubjects, NaN));
    fill_condition_fastest(phi, in__.read<std::vector<double>>(n_cs),
                           "assigning variable phi", nConditions, nSubjects);
    write_each(out__, phi);
  } catch (const std::exception& e) {
    velk::lang::rethrow_located(e, locations_array__[current_statement__]);
  }
}

void korvex_model::unconstrain_array(
    const Eigen::VectorXd& params_constrained__, Eigen::VectorXd& vars__,
    std::ostream* /* pstream__ */) const {
  const Eigen::Index n = static_cast<Eigen::Index>(num_unconstrained);
  if (vars__.size() != n) vars__.resize(n);
  // If the conversion throws part of the way, the slots not yet written hold NaN and not values
  // from an earlier call.
  vars__.setConstant(NaN);
  unconstrain_array_impl(params_constrained__, vars__);
}

void korvex_model::unconstrain_array(
    const std::vector<double>& params_constrained__,
    std::vector<double>& vars__, std::ostream* /* pstream__ */) const {
  // The earlier contents and length of vars__ are dropped, so the caller may pass a vector of any
  // size.
  vars__ = std::vector<double>(num_unconstrained, NaN);
  unconstrain_array_impl(params_constrained__, vars__);
}

}  // namespace korvex_model_namespace
