/*
 * Turns a failed log-odds check into the density's own exception, out of line from the inline
 * loops.
 */
#include <models/korvex/choice_likelihood.hpp>

#include <velk/math/err/check_finite.hpp>

#include <stdexcept>

namespace korvex_model_namespace {
namespace internal {

void throw_log_odds_not_finite(const double* lo) {
  velk::math::check_finite("categorical_logit_lpmf", "log odds parameter",
                           Eigen::Map<const Eigen::Vector4d>(lo));
  // Reached only if check_finite returns; throwing here keeps the declaration's [[noreturn]] true.
  throw std::logic_error("log odds reported not finite are all finite");
}

}  // namespace internal
}  // namespace korvex_model_namespace
