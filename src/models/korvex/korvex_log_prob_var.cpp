// The eight log-density instances on var: four flavours, on std::vector
// and on Eigen vectors.

#include <models/korvex/korvex_log_prob_impl.hpp>

namespace korvex_model_namespace {

using vec_r = std::vector<velk::math::var>;
using vec_i = std::vector<int>;
using eigen_r = Eigen::Matrix<velk::math::var, Eigen::Dynamic, 1>;
using eigen_i = Eigen::VectorXi;

// The two switches are propto, then jacobian. VecR holds var, so is_var__ is true and the choices
// enter through add_choice_terms_and_partials in each instance here.
template velk::math::var korvex_model::log_prob_impl<false, false>(
    vec_r&, vec_i&, std::ostream*) const;
template velk::math::var korvex_model::log_prob_impl<false, false>(
    eigen_r&, eigen_i&, std::ostream*) const;
// With jacobian true, read_parameters adds the log-Jacobian of its bounded reads to lp__.
template velk::math::var korvex_model::log_prob_impl<false, true>(
    vec_r&, vec_i&, std::ostream*) const;
template velk::math::var korvex_model::log_prob_impl<false, true>(
    eigen_r&, eigen_i&, std::ostream*) const;
// With propto true only the priors can drop terms; is_var__ is tested before propto__, so the
// choice terms are still summed in full.
template velk::math::var korvex_model::log_prob_impl<true, false>(
    vec_r&, vec_i&, std::ostream*) const;
template velk::math::var korvex_model::log_prob_impl<true, false>(
    eigen_r&, eigen_i&, std::ostream*) const;
template velk::math::var korvex_model::log_prob_impl<true, true>(
    vec_r&, vec_i&, std::ostream*) const;
template velk::math::var korvex_model::log_prob_impl<true, true>(
    eigen_r&, eigen_i&, std::ostream*) const;

}  // namespace korvex_model_namespace
