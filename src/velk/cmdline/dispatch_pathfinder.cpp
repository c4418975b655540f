// The pathfinder branch of the method dispatch: one path, or several with
// their draws pooled into one combined file.
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/method_dispatch.hpp>
#include <velk/services/pathfinder/pathfinder_lbfgs_multi.hpp>
#include <velk/services/pathfinder/pathfinder_lbfgs_single.hpp>

namespace cmdvelk {
namespace internal {

// Reads the settings, warns or refuses where the numbers do not fit, and only then opens the
// outputs. The code returned is that of the one service called.
int run_pathfinder(run_state& s) {
  argument_parser& p = s.parser;
  // This lambda and the next fix the path prefix, so they reach only arguments directly under
  // method pathfinder.
  auto real = [&](const char* name) {
    return get_arg_val<double>(p, "method", "pathfinder", name);
  };
  auto integer = [&](const char* name) {
    return get_arg_val<int>(p, "method", "pathfinder", name);
  };
  const int history_size = integer("history_size");
  const double init_alpha = real("init_alpha");
  const double tol_obj = real("tol_obj");
  const double tol_rel_obj = real("tol_rel_obj");
  const double tol_grad = real("tol_grad");
  const double tol_rel_grad = real("tol_rel_grad");
  const double tol_param = real("tol_param");
  const int max_lbfgs_iters = integer("max_lbfgs_iters");
  const int num_elbo_draws = integer("num_elbo_draws");
  const int num_draws = integer("num_draws");
  const int num_psis_draws = integer("num_psis_draws");
  const bool psis_resample
      = get_arg_val<bool>(p, "method", "pathfinder", "psis_resample");
  const bool calculate_lp
      = get_arg_val<bool>(p, "method", "pathfinder", "calculate_lp");
  // Each chain of the run is one path here, so the chain count decides between the two services.
  const unsigned int num_paths = s.num_chains;

  // With num_draws=1000, 4 paths and num_psis_draws=5000, the total of 4000 is below 5000 and the
  // warning is logged, but the run goes on. An equal count gives no warning.
  if (static_cast<unsigned int>(num_draws) * num_paths
      < static_cast<unsigned int>(num_psis_draws))
    s.logger.warn(
        "Warning: Number of PSIS draws is larger than the total number of "
        "draws returned by the single Pathfinders. This is likely "
        "unintentional and leads to re-sampling from the same draws.");
  if (s.model.num_params_r() == 0)
    throw std::invalid_argument(
        "Model has 0 parameters, cannot run Pathfinder.");

  s.open_outputs();
  // A single path has nothing to pool: num_psis_draws, psis_resample and the combined writer are
  // not passed, and the null writer is used instead of one from init_writers.
  if (num_paths == 1)
    return velk::services::pathfinder::pathfinder_lbfgs_single<false>(
        s.model, *s.init_contexts[0], s.seed, s.id, s.init_radius,
        history_size, init_alpha, tol_obj, tol_rel_obj, tol_grad, tol_rel_grad,
        tol_param, max_lbfgs_iters, num_elbo_draws, num_draws,
        s.save_single_paths, s.refresh, s.interrupt, s.logger, s.null_writer,
        s.sample[0], s.diagnostic_json[0], calculate_lp);
  // Several paths take the whole vectors of contexts and writers instead of element 0. The first
  // combined writer is passed as well, so combined must not be empty here.
  return velk::services::pathfinder::pathfinder_lbfgs_multi(
      s.model, s.init_contexts, s.seed, s.id, s.init_radius, history_size,
      init_alpha, tol_obj, tol_rel_obj, tol_grad, tol_rel_grad, tol_param,
      max_lbfgs_iters, num_elbo_draws, num_draws, num_psis_draws,
      static_cast<int>(num_paths), s.save_single_paths, s.refresh,
      s.interrupt, s.logger, s.init_writers, s.sample,
      s.diagnostic_json, s.combined.front(), calculate_lp,
      psis_resample);
}

}  // namespace internal
}  // namespace cmdvelk
