/*
 * Samples from a normal approximation around a given mode. The log density, gradient and Hessian
 * are evaluated at the mode through laplace_target, negated_hessian_factor factors the negated
 * Hessian, and the inverse transpose of that factor turns standard normals into draws. Each draw
 * goes through write_array, is scored by the same target on request, and leaves as one row. A
 * single engine serves both the normals and write_array, so the order of those calls determines
 * the output for a given seed.
 */
#ifndef VELK_SERVICES_LAPLACE_LAPLACE_SAMPLE_IMPL_HPP
#define VELK_SERVICES_LAPLACE_LAPLACE_SAMPLE_IMPL_HPP

#include <velk/math/rev/core/nested.hpp>
#include <velk/math/rev/core/var.hpp>
#include <velk/math/rev/functor/finite_diff_hessian_auto.hpp>
#include <velk/services/laplace/laplace_sample.hpp>
#include <velk/services/laplace/negated_hessian_factor.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <boost/random/normal_distribution.hpp>

#include <Eigen/Core>
#include <Eigen/LU>

#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk {
namespace services {
namespace internal {

// The target density of the sampler: constants dropped, the log-Jacobian
// only when `jacobian`.
template <bool jacobian, typename Model>
struct laplace_target {
  // Held by reference and by raw pointer, so the model and the stream must outlive the target.
  const Model& model;
  std::ostream* msgs;

  math::var operator()(
      const Eigen::Matrix<math::var, Eigen::Dynamic, 1>& theta) const {
    // The model does not change the vector it takes by reference.
    auto& x = const_cast<Eigen::Matrix<math::var, Eigen::Dynamic, 1>&>(theta);
    // An ordinary if, so both branches are compiled and Model must offer both density functions
    // whatever the flag.
    if (jacobian) return model.log_prob_propto_jacobian(x, msgs);
    return model.log_prob_propto(x, msgs);
  }
};

[[noreturn]] void throw_bad_draws(int draws);
[[noreturn]] void throw_bad_mode_size(int expected, long found);

template <bool jacobian, typename Model>
void laplace_sample(const Model& model, const Eigen::VectorXd& mode,
                    int draws, bool calculate_lp, unsigned int random_seed,
                    int refresh, callbacks::interrupt& interrupt,
                    callbacks::logger& logger,
                    callbacks::writer& sample_writer,
                    callbacks::structured_writer& diagnostic_writer) {
  if (draws < 1) throw_bad_draws(draws);
  std::vector<std::string> unconstrained_names;
  // Both flags are false, leaving out transformed parameters and generated quantities, so the
  // count is the dimension the mode must have.
  model.unconstrained_param_names(unconstrained_names, false, false);
  const int n = static_cast<int>(unconstrained_names.size());
  if (mode.size() != n) throw_bad_mode_size(n, static_cast<long>(mode.size()));

  std::vector<std::string> constrained_names;
  model.constrained_param_names(constrained_names, true, true);
  const std::size_t m = constrained_names.size();
  std::vector<std::string> header{"log_p__", "log_q__"};
  header.insert(header.end(), constrained_names.begin(),
                constrained_names.end());
  sample_writer(header);

  const bool verbose = refresh > 0;
  if (verbose) logger.info("Calculating Hessian");
  interrupt();

  std::stringstream eval_msgs;
  const laplace_target<jacobian, Model> target{model, &eval_msgs};
  double lp_mode;
  Eigen::VectorXd gradient;
  Eigen::MatrixXd hessian;
  // Fills lp_mode, gradient and hessian together. Text the model prints during these evaluations
  // collects in eval_msgs through the target's pointer.
  math::internal::finite_diff_hessian_auto(target, mode, lp_mode, gradient,
                                           hessian);
  if (verbose && eval_msgs.tellp() > 0) logger.info(eval_msgs);
  interrupt();

  // Written before the factorization, which may throw, so the Hessian that caused a failure can
  // still be inspected.
  diagnostic_writer.begin_record();
  diagnostic_writer.write("lp_mode", lp_mode);
  diagnostic_writer.write("gradient", gradient);
  diagnostic_writer.write("Hessian", hessian);
  diagnostic_writer.end_record();
  interrupt();

  if (verbose) logger.info("Calculating inverse of Cholesky factor");
  const Eigen::MatrixXd chol_lower = negated_hessian_factor(hessian);
  interrupt();
  // Draws mode + A z have covariance A A^T = (L L^T)^-1 = (-H)^-1.
  const Eigen::MatrixXd a = chol_lower.partialPivLu().inverse().transpose();
  interrupt();

  // Halved once here, so that each draw needs only one matrix-vector product and one dot product
  // for log_q.
  const Eigen::MatrixXd half_hessian = 0.5 * hessian;
  if (verbose) logger.info("Generating draws");
  // str empties the text and clear resets the state flags; the buffer is reused when draws are
  // scored.
  eval_msgs.str(std::string());
  eval_msgs.clear();
  boost::random::mixmax rng = util::make_chain_rng(random_seed, 0);
  boost::random::normal_distribution<double> std_normal(0.0, 1.0);

  Eigen::VectorXd z(n);
  Eigen::VectorXd draw(n);
  Eigen::VectorXd diff(n);
  Eigen::VectorXd half_hessian_diff(n);
  Eigen::VectorXd constrained(static_cast<Eigen::Index>(m));
  Eigen::Matrix<math::var, Eigen::Dynamic, 1> draw_var(n);
  std::vector<double> row(m + 2);
  std::stringstream progress;
  std::stringstream draw_msgs;
  for (int i = 0; i < draws; ++i) {
    interrupt();
    // Testing verbose first also keeps a refresh of 0 from reaching the modulo. With refresh 100,
    // progress appears at i = 0, 100, 200.
    if (verbose && i % refresh == 0) {
      progress << "iteration: " << i;
      logger.info(progress);
      progress.str(std::string());
      progress.clear();
    }
    for (int k = 0; k < n; ++k) z.coeffRef(k) = std_normal(rng);
    draw.noalias() = a * z;
    draw += mode;

    draw_msgs.str(std::string());
    draw_msgs.clear();
    // Takes the same engine as the normals, so random numbers used by the model here shift the z
    // of every later draw.
    model.write_array(rng, draw, constrained, true, true, &draw_msgs);
    if (verbose && draw_msgs.tellp() > 0) logger.info(draw_msgs);

    double log_p = std::numeric_limits<double>::quiet_NaN();
    if (calculate_lp) {
      // A nested scope per draw keeps the tape from growing with the
      // number of draws; only the value is read, no sweep is needed.
      math::nested_rev_autodiff scope;
      // Fresh variables are made inside the scope for each draw, since those of the previous draw
      // went with its scope.
      for (int k = 0; k < n; ++k)
        draw_var.coeffRef(k) = math::var(draw.coeff(k));
      log_p = target(draw_var).val();
      // What the model prints here is never shown; dropping it keeps the
      // buffer from growing with the number of draws.
      eval_msgs.str(std::string());
      eval_msgs.clear();
    }
    // Recovers A z, so the quadratic form equals -z'z/2. In one dimension with H = -4, L is 2 and
    // A is 0.5; z = 1 gives diff = 0.5 and log_q = 0.5 * (-2 * 0.5) = -0.5.
    diff = draw - mode;
    half_hessian_diff.noalias() = half_hessian * diff;
    const double log_q = diff.dot(half_hessian_diff);

    row[0] = log_p;
    row[1] = log_q;
    for (std::size_t j = 0; j < m; ++j)
      row[j + 2] = constrained.coeff(static_cast<Eigen::Index>(j));
    sample_writer(row);
  }
}

}  // namespace internal
}  // namespace services
}  // namespace velk

#endif
