// The model's unit: data reading, metadata and names, the factory, and the
// model's profile registry.

#include <models/korvex/korvex_locations.hpp>
#include <models/korvex/korvex_model.hpp>
#include <models/korvex/new_model.hpp>
#include <models/korvex/read_data.hpp>

#include <velk/lang/rethrow_located.hpp>
#include <velk/math/err/check_greater_or_equal.hpp>
#include <velk/math/err/check_less_or_equal.hpp>
#include <velk/math/err/validate_non_negative_index.hpp>
#include <velk/model/indexing/assign.hpp>
#include <velk/model/indexing/index_uni.hpp>

#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace korvex_model_namespace {

// At namespace scope, so there is one registry for the process rather than one per model.
// get_velk_profile_data returns a reference to it, so what a caller changes there persists.
velk::math::profile_map profiles__;

namespace {

constexpr const char* function__ = "korvex_model_namespace::korvex_model";

using velk::model::index_uni;

template <typename T>
using array3 = std::vector<std::vector<std::vector<T>>>;

// Stores flat column-major values (first index fastest) into a
// [nC][nS][nT] array: element [c][s][t] takes flat value
// c + nC * (s + nS * t).
template <typename T>
void fill_column_major(array3<T>& x, const std::vector<T>& flat,
                       const char* name, int nC, int nS, int nT) {
  // flat is read strictly in sequence, so the loop nest alone decides the layout. With nC = 2 and
  // nS = 3, element [1][2][0] takes flat value 1 + 2 * (2 + 3 * 0) = 5. flat must hold at least nC
  // * nS * nT values, since flat[pos__] has no bounds check.
  std::size_t pos__ = 0;
  for (int sym1__ = 1; sym1__ <= nT; ++sym1__)
    for (int sym2__ = 1; sym2__ <= nS; ++sym2__)
      for (int sym3__ = 1; sym3__ <= nC; ++sym3__) {
        // The index_uni indices count from 1, while pos__ counts from 0.
        velk::model::assign(x, flat[pos__], name, index_uni(sym3__),
                            index_uni(sym2__), index_uni(sym1__));
        ++pos__;
      }
}

// Appends name.i1.i2... for one scalar.
std::string flat_name(const char* name, int i) {
  return std::string(name) + '.' + std::to_string(i);
}
// Builds on the one-index form: ("beta", 2, 3) gives beta.2 first, then beta.2.3.
std::string flat_name(const char* name, int i, int j) {
  return flat_name(name, i) + '.' + std::to_string(j);
}

}  // namespace

// The order of steps matters: the three sizes come first because the shapes and allocations depend
// on them, then the two data arrays with their range checks, then the constants, and last the
// learner's states, which need all of these.
korvex_model::korvex_model(velk::io::var_context& context__,
                           unsigned int /* random_seed__ */,
                           std::ostream* /* pstream__ */)
    : velk::model::model_base_crtp<korvex_model>(0) {
  // Declared outside the try block so that the handler can read it. It is set before each step,
  // and a failure is reported at the last value set, so a new step needs its own assignment before
  // it.
  int current_statement__ = 0;
  try {
    const std::string stage__ = "data initialization";

    // Each size is checked to be at least 1 before anything uses it, so the casts to std::size_t
    // below cannot wrap a negative value and no array dimension is empty.
    current_statement__ = 63;
    nSubjects = read_int_scalar(context__, stage__, "nSubjects");
    velk::math::check_greater_or_equal(function__, "nSubjects", nSubjects, 1);

    current_statement__ = 64;
    nTrials = read_int_scalar(context__, stage__, "nTrials");
    velk::math::check_greater_or_equal(function__, "nTrials", nTrials, 1);

    current_statement__ = 65;
    nConditions = read_int_scalar(context__, stage__, "nConditions");
    velk::math::check_greater_or_equal(function__, "nConditions", nConditions,
                                       1);

    // Outermost index first, like the nesting of choice and reward. The flat values arrive with
    // the condition fastest all the same, which fill_column_major resolves.
    const std::vector<std::size_t> data_dims__{
        static_cast<std::size_t>(nConditions),
        static_cast<std::size_t>(nSubjects), static_cast<std::size_t>(nTrials)};

    current_statement__ = 66;
    velk::math::validate_non_negative_index("choice", "nConditions",
                                            nConditions);
    current_statement__ = 67;
    velk::math::validate_non_negative_index("choice", "nSubjects", nSubjects);
    current_statement__ = 68;
    velk::math::validate_non_negative_index("choice", "nTrials", nTrials);
    current_statement__ = 69;
    // The shape is validated before the values are read, because fill_column_major relies on one
    // flat value for every element.
    context__.validate_dims(stage__, "choice", "int", data_dims__);
    // Starts at the smallest int, which the lower bound check rejects, so an element left unfilled
    // could not pass as data.
    choice = array3<int>(
        nConditions,
        std::vector<std::vector<int>>(
            nSubjects,
            std::vector<int>(nTrials, std::numeric_limits<int>::min())));
    fill_column_major(choice, read_flat_i(context__, "choice", data_dims__),
                      "assigning variable choice", nConditions, nSubjects,
                      nTrials);
    // All lower bounds before any upper bound: a -1 late in the array is
    // reported before a 5 early in it.
    velk::math::check_greater_or_equal(function__, "choice", choice, 0);
    // Both bounds are inclusive: 0 is a trial without a choice, and the upper bound keeps the
    // value within the four arms for which the likelihood has fixed arrays.
    velk::math::check_less_or_equal(function__, "choice", choice, 4);

    current_statement__ = 70;
    velk::math::validate_non_negative_index("reward", "nConditions",
                                            nConditions);
    current_statement__ = 71;
    velk::math::validate_non_negative_index("reward", "nSubjects", nSubjects);
    current_statement__ = 72;
    velk::math::validate_non_negative_index("reward", "nTrials", nTrials);
    current_statement__ = 73;
    context__.validate_dims(stage__, "reward", "double", data_dims__);
    // NaN plays the part here that the smallest int plays for choice.
    reward = array3<double>(
        nConditions,
        std::vector<std::vector<double>>(
            nSubjects, std::vector<double>(
                           nTrials, std::numeric_limits<double>::quiet_NaN())));
    fill_column_major(reward, read_flat_r(context__, "reward", data_dims__),
                      "assigning variable reward", nConditions, nSubjects,
                      nTrials);
    // NaN fails the lower bound.
    velk::math::check_greater_or_equal(function__, "reward", reward, 0);
    // 120 itself is accepted, while positive infinity, which passes the lower bound, fails here.
    velk::math::check_less_or_equal(function__, "reward", reward, 120);

    // The learner's constants are fixed in the code, not read from the context. They must be set
    // before learner_ is built, since its states are computed from them once.
    current_statement__ = 80;
    v_init = 50;
    current_statement__ = 81;
    sig_init = 4;
    current_statement__ = 82;
    sig_obs = 4;
    current_statement__ = 83;
    sig_diff = 2.8;
    current_statement__ = 84;
    decay = 0.9836;
    current_statement__ = 85;
    decay_center = 50;

    // Only the dimensions of the parameters and generated quantities are checked from here on;
    // nothing is allocated. Each check has its own statement number, so that a failure names the
    // declaration concerned.
    current_statement__ = 86;
    velk::math::validate_non_negative_index("beta_mu", "nConditions",
                                            nConditions);
    current_statement__ = 87;
    velk::math::validate_non_negative_index("phi_mu", "nConditions",
                                            nConditions);
    current_statement__ = 88;
    velk::math::validate_non_negative_index("beta_sd", "nConditions",
                                            nConditions);
    current_statement__ = 89;
    velk::math::validate_non_negative_index("phi_sd", "nConditions",
                                            nConditions);
    current_statement__ = 90;
    velk::math::validate_non_negative_index("beta", "nConditions", nConditions);
    current_statement__ = 91;
    velk::math::validate_non_negative_index("beta", "nSubjects", nSubjects);
    current_statement__ = 92;
    velk::math::validate_non_negative_index("phi", "nConditions", nConditions);
    current_statement__ = 93;
    velk::math::validate_non_negative_index("phi", "nSubjects", nSubjects);
    current_statement__ = 94;
    velk::math::validate_non_negative_index("log_lik", "nSubjects", nSubjects);
    current_statement__ = 95;
    velk::math::validate_non_negative_index("log_lik", "nTrials", nTrials);
    current_statement__ = 96;
    velk::math::validate_non_negative_index("log_lik_subject", "nSubjects",
                                            nSubjects);
  } catch (const std::exception& e) {
    velk::lang::rethrow_located(e, locations_array__[current_statement__]);
  }
  // Counted in 64 bits: the same as the 32-bit count wherever that does not
  // overflow.
  num_unconstrained = num_constrained_params();
  // Needs both arrays filled and range-checked. It runs after the try block, so an exception from
  // here passes on without a source position. log_prob_impl reads its trials from learner_, not
  // from choice and reward, so a later change to those arrays would not reach the density.
  learner_ = learner_features(choice, reward, v_init, sig_init, sig_obs,
                             sig_diff, decay, decay_center);
}

korvex_model::~korvex_model() {}

std::string korvex_model::model_name() const { return "korvex_model"; }

std::vector<std::string> korvex_model::model_compile_info() const {
  return std::vector<std::string>{"velkc_version = velkc 1.0.0",
                                  "velkcflags = --filename-in-msg=korvex.velk"};
}

// Four group vectors of nC values and two nC by nS matrices: 2 conditions and 10 subjects give 4 *
// 2 + 2 * 2 * 10 = 48. The casts come before the products so that these are not formed in int. The
// constructor uses the same count for the unconstrained vector.
std::size_t korvex_model::num_constrained_params() const {
  const std::size_t nC = static_cast<std::size_t>(nConditions);
  const std::size_t nS = static_cast<std::size_t>(nSubjects);
  return 4 * nC + 2 * nC * nS;
}

// One log_lik per subject and trial and one log_lik_subject per subject: 10 subjects and 200
// trials give 2000 + 10 = 2010. The condition does not enter, as neither quantity has a condition
// index.
std::size_t korvex_model::num_generated_quantities() const {
  const std::size_t nS = static_cast<std::size_t>(nSubjects);
  const std::size_t nT = static_cast<std::size_t>(nTrials);
  return nS * nT + nS;
}

// Replaces what names__ held, unlike the two functions for scalar names, which append. The order
// must match get_dims entry for entry, since the k-th name belongs to the k-th shape.
void korvex_model::get_param_names(std::vector<std::string>& names__,
                                   bool /* emit_transformed_parameters__ */,
                                   bool emit_generated_quantities__) const {
  names__ = std::vector<std::string>{"beta_mu", "phi_mu", "beta_sd",
                                     "phi_sd",  "beta",   "phi"};
  if (emit_generated_quantities__) {
    names__.emplace_back("log_lik");
    names__.emplace_back("log_lik_subject");
  }
}

// With 2 conditions, 10 subjects and 200 trials, the shapes hold 4 * 2 + 2 * 20 = 48 parameter
// values and 2000 + 10 generated ones, in agreement with the two counting functions above. A
// change to one side needs the same change to the other.
void korvex_model::get_dims(std::vector<std::vector<std::size_t>>& dimss__,
                            bool /* emit_transformed_parameters__ */,
                            bool emit_generated_quantities__) const {
  const std::size_t nC = static_cast<std::size_t>(nConditions);
  const std::size_t nS = static_cast<std::size_t>(nSubjects);
  const std::size_t nT = static_cast<std::size_t>(nTrials);
  dimss__ = std::vector<std::vector<std::size_t>>{{nC}, {nC},     {nC},
                                                  {nC}, {nC, nS}, {nC, nS}};
  if (emit_generated_quantities__) {
    dimss__.emplace_back(std::vector<std::size_t>{nS, nT});
    dimss__.emplace_back(std::vector<std::size_t>{nS});
  }
}

namespace {

// Shared by both name lists: a vector indexed by condition alone has the same order on either
// side, so only beta and phi need loops of their own.
void append_group_names(std::vector<std::string>& names, int nC) {
  for (const char* name : {"beta_mu", "phi_mu", "beta_sd", "phi_sd"})
    for (int c = 1; c <= nC; ++c) names.emplace_back(flat_name(name, c));
}

void append_generated_names(std::vector<std::string>& names, int nS, int nT) {
  // The first index runs fastest, so two subjects give log_lik.1.1, log_lik.2.1, log_lik.1.2 and
  // so on; the log_lik_subject names follow after the last trial.
  for (int t = 1; t <= nT; ++t)
    for (int s = 1; s <= nS; ++s)
      names.emplace_back(flat_name("log_lik", s, t));
  for (int s = 1; s <= nS; ++s)
    names.emplace_back(flat_name("log_lik_subject", s));
}

}  // namespace

// Appends without clearing param_names__, so names already in it stay in front.
void korvex_model::constrained_param_names(
    std::vector<std::string>& param_names__,
    bool /* emit_transformed_parameters__ */,
    bool emit_generated_quantities__) const {
  append_group_names(param_names__, nConditions);
  // The output row's order: condition fastest.
  for (const char* name : {"beta", "phi"})
    for (int s = 1; s <= nSubjects; ++s)
      for (int c = 1; c <= nConditions; ++c)
        param_names__.emplace_back(flat_name(name, c, s));
  if (emit_generated_quantities__)
    append_generated_names(param_names__, nSubjects, nTrials);
}

// Differs from constrained_param_names only in the loop order for beta and phi. With two
// conditions and two subjects this gives beta.1.1, beta.1.2, beta.2.1, beta.2.2, where the other
// gives beta.1.1, beta.2.1, beta.1.2, beta.2.2.
void korvex_model::unconstrained_param_names(
    std::vector<std::string>& param_names__,
    bool /* emit_transformed_parameters__ */,
    bool emit_generated_quantities__) const {
  append_group_names(param_names__, nConditions);
  // The unconstrained vector's order: subject fastest within a condition,
  // so that the k-th name labels the k-th unconstrained coordinate.
  for (const char* name : {"beta", "phi"})
    for (int c = 1; c <= nConditions; ++c)
      for (int s = 1; s <= nSubjects; ++s)
        param_names__.emplace_back(flat_name(name, c, s));
  // Generated quantities have no unconstrained coordinate; placed last, they leave the positions
  // of the parameter names unchanged.
  if (emit_generated_quantities__)
    append_generated_names(param_names__, nSubjects, nTrials);
}

}  // namespace korvex_model_namespace

velk::model::model_base& new_model(velk::io::var_context& data_context,
                                   unsigned int seed,
                                   std::ostream* msg_stream) {
  // Each model lives until the process ends. The list keeps it reachable
  // (a leak checker sees it held) and destroys it at exit. A throwing
  // constructor adds nothing; the exception passes on.
  static std::vector<std::unique_ptr<korvex_model_namespace::korvex_model>>
      models;
  // The list holds pointers, so when it grows only the pointers move and references returned by
  // earlier calls stay valid.
  models.push_back(std::make_unique<korvex_model_namespace::korvex_model>(
      data_context, seed, msg_stream));
  // The list keeps ownership, so the caller must not delete the model.
  return *models.back();
}

velk::math::profile_map& get_velk_profile_data() {
  return korvex_model_namespace::profiles__;
}
