#ifndef VELK_SERVICES_PATHFINDER_PATHFINDER_LBFGS_SINGLE_IMPL_HPP
#define VELK_SERVICES_PATHFINDER_PATHFINDER_LBFGS_SINGLE_IMPL_HPP

#include <velk/math/err/allocation_error.hpp>
#include <velk/math/err/check_positive.hpp>
#include <velk/optimization/bfgs_line_search.hpp>
#include <velk/optimization/convergence_options.hpp>
#include <velk/optimization/lbfgs_update.hpp>
#include <velk/optimization/ls_options.hpp>
#include <velk/services/pathfinder/elbo_est.hpp>
#include <velk/services/pathfinder/est_approx_draws.hpp>
#include <velk/services/pathfinder/fixed_text.hpp>
#include <velk/services/pathfinder/json_record_guard.hpp>
#include <velk/services/pathfinder/pathfinder_impl.hpp>
#include <velk/services/pathfinder/pathfinder_lbfgs_single.hpp>
#include <velk/services/pathfinder/taylor_approx.hpp>
#include <velk/services/util/initialize.hpp>
#include <velk/services/util/make_chain_rng.hpp>

#include <boost/circular_buffer.hpp>
#include <boost/random/mixmax.hpp>

#include <Eigen/Core>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iomanip>
#include <limits>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velk {
namespace services {
namespace pathfinder {
namespace internal {

// The density Pathfinder judges its approximations by: every constant
// term and the log-Jacobian of the constraining transforms.
template <typename Model>
struct log_density_jacobian {
  const Model& model;
  double operator()(Eigen::VectorXd& x, std::ostream& msgs) const {
    return model.log_prob_jacobian(x, &msgs);
  }
};

// Writes columns [0, count) of est into columns first ... of out, one
// draw per column: the approximation's log density, the model's, then the
// draw's constrained values from write_array (which may draw from rng).
template <typename Model>
void fill_output_columns(const Model& model, boost::random::mixmax& rng,
                         const elbo_est_t& est, Eigen::Index count,
                         Eigen::MatrixXd& out, Eigen::Index first) {
  const Eigen::Index num_values = out.rows() - 2;
  Eigen::VectorXd draw;
  Eigen::VectorXd values;
  for (Eigen::Index j = 0; j < count; ++j) {
    out(0, first + j) = est.log_densities(j, 0);
    out(1, first + j) = est.log_densities(j, 1);
    draw = est.approx_draws.col(j);
    model.write_array(rng, draw, values, true, true, nullptr);
    out.col(first + j).segment(2, num_values) = values.head(num_values);
  }
}

// The objective's evaluation count of an optimizer.
template <typename Optimizer>
std::size_t objective_evaluations(const Optimizer& lbfgs) {
  return static_cast<std::size_t>(lbfgs.objective().evaluations());
}

inline path_result_t failed_path(std::size_t evaluations) {
  return path_result_t(70, Eigen::ArrayXd(), Eigen::MatrixXd(), evaluations);
}

// make(), which allocates one of the path's stores of history_size
// entries; for lack of memory it raises the history's allocation_error.
template <typename Make>
auto allocate_history(int history_size, Make&& make) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    optimization::throw_history_allocation_error(history_size);
  }
}

[[noreturn]] inline void throw_draws_allocation_error(int num_draws,
                                                     Eigen::Index values) {
  throw math::allocation_error(
      "Not enough memory for " + std::to_string(num_draws)
      + " Pathfinder draws (num_draws) of " + std::to_string(values)
      + " values each.");
}

template <bool ReturnLpSamples, typename Model, typename DiagnosticWriter,
          typename ParamWriter>
path_result_t run_single_path(
    Model& model, const io::var_context& init, unsigned int random_seed,
    unsigned int path, double init_radius, int history_size,
    double init_alpha, double tol_obj, double tol_rel_obj, double tol_grad,
    double tol_rel_grad, double tol_param, int num_iterations,
    int num_elbo_draws, int num_draws, bool save_iterations, int refresh,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    callbacks::writer& init_writer, ParamWriter& parameter_writer,
    DiagnosticWriter& diagnostic_writer, bool calculate_lp) {
  using clock = std::chrono::steady_clock;
  using lbfgs_t
      = optimization::BFGSLineSearch<Model, optimization::LBFGSUpdate<>,
                                     double, Eigen::Dynamic, true>;
  constexpr double negative_infinity
      = -std::numeric_limits<double>::infinity();
  const auto start = clock::now();
  boost::random::mixmax rng = util::make_chain_rng(random_seed, path);

  std::vector<double> x0;
  try {
    math::check_positive("pathfinder_lbfgs_single", "num_elbo_draws",
                         num_elbo_draws);
    math::check_positive("pathfinder_lbfgs_single", "num_draws", num_draws);
    x0 = util::initialize<false>(model, init, rng, init_radius, false, logger,
                                 init_writer);
  } catch (const std::exception& e) {
    logger.error(e.what());
    return failed_path(0);
  }

  std::stringstream lbfgs_ss;
  optimization::LSOptions<double> ls_opts;
  ls_opts.c1 = 1e-4;
  ls_opts.c2 = 0.9;
  ls_opts.init_alpha = init_alpha;
  ls_opts.min_alpha = 1e-12;
  ls_opts.max_ls_iterations = 20;
  ls_opts.max_ls_restarts = 10;
  optimization::ConvergenceOptions<double> conv_opts;
  conv_opts.max_iterations = static_cast<std::uint64_t>(num_iterations);
  conv_opts.tol_param = tol_param;
  conv_opts.tol_obj = tol_obj;
  conv_opts.tol_rel_obj = tol_rel_obj;
  conv_opts.obj_scale = 1.0;
  conv_opts.tol_grad = tol_grad;
  conv_opts.tol_rel_grad = tol_rel_grad;
  optimization::LBFGSUpdate<> lbfgs_update(history_size);
  const std::vector<int> no_integers;
  lbfgs_t lbfgs(model, x0, no_integers, ls_opts, conv_opts,
                std::move(lbfgs_update), &lbfgs_ss);

  const std::string path_prefix = "Path [" + std::to_string(path) + "] :";
  if (refresh != 0)
    logger.info(path_prefix + "Initial log joint density = "
                + fixed_text(-lbfgs.current_f()));

  std::vector<std::string> names{"lp_approx__", "lp__"};
  model.constrained_param_names(names, true, true);
  parameter_writer(names);

  const std::size_t history_capacity = static_cast<std::size_t>(history_size);
  using history_t = boost::circular_buffer<Eigen::VectorXd>;
  history_t s_history = allocate_history(
      history_size, [&] { return history_t(history_capacity); });
  history_t y_history = allocate_history(
      history_size, [&] { return history_t(history_capacity); });
  Eigen::VectorXd prev_point = lbfgs.current_x();
  // The objective gradient at x0: the negated log-density gradient that
  // the optimizer's construction evaluated.
  Eigen::VectorXd prev_gradient = lbfgs.current_gradient();
  const Eigen::Index n = prev_point.size();

  json_record_guard<DiagnosticWriter> json(diagnostic_writer,
                                           save_iterations);
  json.begin();
  json.begin("0");
  json.write("iter", 0);
  json.write("unconstrained_parameters", prev_point);
  json.write("grads", prev_gradient);
  json.end();

  Eigen::VectorXd alpha = Eigen::VectorXd::Ones(n);
  elbo_est_t best_estimate;
  best_estimate.elbo = negative_infinity;
  taylor_approx_t best_approx;
  std::int64_t best_iteration = -1;
  std::size_t history_count = 0;
  std::size_t evaluation_total = objective_evaluations(lbfgs);
  const auto history_matrix = [&] {
    return Eigen::MatrixXd(n, static_cast<Eigen::Index>(history_capacity));
  };
  Eigen::MatrixXd y_matrix = allocate_history(history_size, history_matrix);
  Eigen::MatrixXd s_matrix = allocate_history(history_size, history_matrix);
  const log_density_jacobian<Model> log_density_fn{model};

  auto log_optimizer_messages = [&] {
    if (lbfgs_ss.tellp() > 0) {
      logger.info(lbfgs_ss);
      lbfgs_ss.str(std::string());
      lbfgs_ss.clear();
    }
  };

  while (true) {
    std::stringstream progress;
    interrupt();
    const int code = lbfgs.step();
    const std::uint64_t k = lbfgs.iteration_number();
    const bool printed
        = refresh > 0
          && (code != 0 || !lbfgs.note().empty() || k == 0
              || (k + 1) % static_cast<std::uint64_t>(refresh) == 0);
    if (printed) {
      progress << path_prefix
               << " Iter      log prob        ||dx||      ||grad||     alpha"
                  "      alpha0      # evals       ELBO    Best ELBO        "
                  "Notes \n";
      progress << std::setw(15) << k << std::scientific
               << std::setprecision(3) << std::setw(16) << -lbfgs.current_f()
               << std::setw(15) << lbfgs.last_step_norm() << std::setw(12)
               << lbfgs.current_gradient().norm() << std::setw(13)
               << lbfgs.step_length() << std::setw(11)
               << lbfgs.initial_step_length();
    }
    history_count = std::min(history_count + 1, history_capacity);
    json.begin(std::to_string(k));
    const int record_depth = json.depth();
    json.write("iter", static_cast<std::size_t>(k));
    json.write("unconstrained_parameters", prev_point);
    json.write("grads", prev_gradient);
    json.write("history_size", history_count);

    if (code == optimization::line_search_failed) {
      if (printed) {
        progress << std::setw(10) << evaluation_total << std::setw(11)
                 << std::numeric_limits<double>::quiet_NaN() << std::setw(11)
                 << best_estimate.elbo << std::setw(18) << lbfgs.note();
        logger.info(progress);
      }
      json.write("lbfgs_success", false);
      json.write("pathfinder_success", false);
      json.write("lbfgs_note", lbfgs_ss.str());
      json.end();
      log_optimizer_messages();
      json.end();
      const std::string text = "Optimization terminated with error: "
                               + lbfgs.get_code_string(code);
      if (k <= 1) {
        logger.error(text
                     + " Optimization failed to start, pathfinder cannot be "
                       "run.");
        return failed_path(evaluation_total + objective_evaluations(lbfgs));
      }
      logger.warn(text
                  + " Velk will still attempt pathfinder but may fail or "
                    "produce incorrect results.");
      break;
    }

    try {
      const Eigen::VectorXd& x = lbfgs.current_x();
      const Eigen::VectorXd& g = lbfgs.current_gradient();
      s_history.push_back(x - prev_point);
      y_history.push_back(g - prev_gradient);
      prev_point = x;
      prev_gradient = g;

      // Diagonal update of the initial inverse Hessian from the newest
      // pair, kept only when the pair has positive curvature and a
      // bounded condition.
      const Eigen::VectorXd& s = s_history.back();
      const Eigen::VectorXd& y = y_history.back();
      const double sy = y.dot(s);
      const double yy = y.squaredNorm();
      if (sy > 0 && std::fabs(yy / sy) <= 1e12) {
        const double a = (alpha.array() * y.array().square()).sum();
        const double b = (s.array().square() / alpha.array()).sum();
        const double c = a / b;
        // Coefficient-wise, so every term reads alpha before its update.
        alpha.array() = sy
                        / (y.array().square() + a / alpha.array()
                           - (s.array() / alpha.array()).square() * c);
      }

      const Eigen::Index m = static_cast<Eigen::Index>(history_count);
      for (Eigen::Index i = 0; i < m; ++i) {
        y_matrix.col(i) = y_history[static_cast<std::size_t>(i)];
        s_matrix.col(i) = s_history[static_cast<std::size_t>(i)];
      }
      const std::string message_prefix
          = path_prefix + "Iter: [" + std::to_string(k) + "] ";
      std::pair<elbo_est_t, taylor_approx_t> result = pathfinder_impl(
          rng, log_density_fn, alpha, x, g, y_matrix.leftCols(m),
          s_matrix.leftCols(m), static_cast<std::uint64_t>(num_elbo_draws),
          message_prefix, logger);
      elbo_est_t& estimate = result.first;
      const taylor_approx_t& approx = result.second;
      evaluation_total += estimate.eval_count;

      if (printed) {
        progress << std::setw(10) << evaluation_total << std::setw(11)
                 << estimate.elbo << std::setw(11) << best_estimate.elbo
                 << std::setw(18) << lbfgs.note();
        logger.info(progress);
      }
      json.write("lbfgs_success", true);
      json.write("pathfinder_success", true);
      json.write("x_center", approx.x_center);
      json.write("logDetCholHk", approx.logDetCholHk);
      json.write("L_approx", approx.L_approx);
      json.write("Qk", approx.Qk);
      json.write("alpha", approx.alpha);
      json.write("full", approx.full);
      json.write("lbfgs_note", lbfgs_ss.str());
      json.end();
      log_optimizer_messages();

      // Strictly greater: a tie keeps the earlier iteration, a NaN never
      // wins.
      if (estimate.elbo > best_estimate.elbo) {
        best_estimate = std::move(estimate);
        best_approx = std::move(result.second);
        best_iteration = static_cast<std::int64_t>(k);
      }
    } catch (const std::exception& e) {
      // The record is still open unless the failure came after its
      // success ending was written.
      if (json.depth() == record_depth) {
        json.write("lbfgs_success", true);
        json.write("pathfinder_success", false);
        json.write("lbfgs_note", lbfgs_ss.str());
        json.write("pathfinder_error", std::string(e.what()));
        json.end();
      }
      log_optimizer_messages();
      if (ReturnLpSamples) throw;
      logger.error(e.what());
      return failed_path(evaluation_total);
    }

    if (code != 0) {
      json.end();
      break;
    }
  }

  if (best_iteration == -1) {
    logger.error(path_prefix
                 + "Failure: None of the LBFGS iterations completed "
                   "successfully");
    return failed_path(evaluation_total);
  }
  if (refresh != 0)
    logger.info(path_prefix + "Best Iter: [" + std::to_string(best_iteration)
                + "] ELBO (" + fixed_text(best_estimate.elbo) + ")"
                + " evaluations: (" + std::to_string(evaluation_total) + ")");

  const Eigen::Index num_rows = static_cast<Eigen::Index>(names.size());
  const Eigen::Index elbo_draws = best_estimate.approx_draws.cols();
  const int remaining = num_draws - static_cast<int>(elbo_draws);
  Eigen::ArrayXd lp_ratios;
  Eigen::MatrixXd output;
  if (remaining > 0) {
    try {
      elbo_est_t extra = est_approx_draws<false>(
          log_density_fn, rng, best_approx,
          static_cast<std::size_t>(remaining), path_prefix, logger,
          calculate_lp);
      evaluation_total += extra.eval_count;
      lp_ratios.resize(elbo_draws + remaining);
      lp_ratios << best_estimate.log_ratios, extra.log_ratios;
      output.resize(num_rows, elbo_draws + remaining);
      fill_output_columns(model, rng, best_estimate, elbo_draws, output, 0);
      fill_output_columns(model, rng, extra, remaining, output, elbo_draws);
    } catch (const std::bad_alloc&) {
      throw_draws_allocation_error(num_draws, num_rows);
    } catch (const std::domain_error& e) {
      logger.warn(path_prefix
                  + "Final sampling approximation failed with error: "
                  + e.what());
      logger.info(path_prefix
                  + "Returning the approximate samples used for ELBO "
                    "calculation: "
                  + e.what());
      output.resize(num_rows, elbo_draws);
      fill_output_columns(model, rng, best_estimate, elbo_draws, output, 0);
      lp_ratios = best_estimate.log_ratios;
    }
  } else {
    output.resize(num_rows, num_draws);
    fill_output_columns(model, rng, best_estimate, num_draws, output, 0);
    lp_ratios = best_estimate.log_ratios.head(num_draws);
  }

  parameter_writer(output);
  parameter_writer();
  const double elapsed
      = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now()
                                                              - start)
            .count()
        / 1000.0;
  parameter_writer("Elapsed Time: " + fixed_text(elapsed)
                   + " seconds (Pathfinder)");
  parameter_writer();
  return path_result_t(0, std::move(lp_ratios), std::move(output),
                       evaluation_total);
}

}  // namespace internal

template <bool ReturnLpSamples, typename Model, typename DiagnosticWriter,
          typename ParamWriter>
single_path_return_t<ReturnLpSamples> pathfinder_lbfgs_single(
    Model& model, const io::var_context& init, unsigned int random_seed,
    unsigned int path, double init_radius, int history_size,
    double init_alpha, double tol_obj, double tol_rel_obj, double tol_grad,
    double tol_rel_grad, double tol_param, int num_iterations,
    int num_elbo_draws, int num_draws, bool save_iterations, int refresh,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    callbacks::writer& init_writer, ParamWriter& parameter_writer,
    DiagnosticWriter& diagnostic_writer, bool calculate_lp) {
  path_result_t result = internal::run_single_path<ReturnLpSamples>(
      model, init, random_seed, path, init_radius, history_size, init_alpha,
      tol_obj, tol_rel_obj, tol_grad, tol_rel_grad, tol_param, num_iterations,
      num_elbo_draws, num_draws, save_iterations, refresh, interrupt, logger,
      init_writer, parameter_writer, diagnostic_writer, calculate_lp);
  if constexpr (ReturnLpSamples)
    return result;
  else
    return std::get<0>(result);
}

}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
