#ifndef KORVEX_MODEL_KORVEX_PARAMETERS_HPP
#define KORVEX_MODEL_KORVEX_PARAMETERS_HPP

// The model's six parameters as declared: the bounds of each, written once
// for the constraining reads and the inverse transforms alike, and the
// constrained values of one point.

#include <vector>

namespace korvex_model_namespace {

// The declared bounds, one pair per parameter although some coincide, so
// that a change to one declaration changes that parameter only. The
// transforms take int bounds; phi_mu and phi are unbounded.
namespace bounds {
constexpr int beta_mu_lower = 0;
constexpr int beta_mu_upper = 10;
constexpr int beta_sd_lower = 0;
constexpr int phi_sd_lower = 0;
constexpr int beta_lower = 0;
constexpr int beta_upper = 10;
}  // namespace bounds

// The constrained values of one point; beta and phi are [condition][subject].
template <typename T>
struct korvex_parameters {
  std::vector<T> beta_mu;
  std::vector<T> phi_mu;
  std::vector<T> beta_sd;
  std::vector<T> phi_sd;
  std::vector<std::vector<T>> beta;
  std::vector<std::vector<T>> phi;
};

}  // namespace korvex_model_namespace

#endif
