/*
 * Compiles the multi-path template once for the concrete model and writer types, and defines the
 * non-template overload on top of it. That overload only forwards its arguments and returns the
 * template's code unchanged.
 */
#include <velk/services/pathfinder/pathfinder_lbfgs_multi_impl.hpp>

namespace velk {
namespace services {
namespace pathfinder {

// The header declares this same instantiation extern, so code including only the header links
// against the symbol emitted here. Both argument lists must change together.
template int pathfinder_lbfgs_multi<model::model_base, init_contexts_t,
                                    std::vector<callbacks::writer>,
                                    csv_file_writer, json_file_writer>(
    model::model_base&, const init_contexts_t&, unsigned int, unsigned int,
    double, int, double, double, double, double, double, double, int, int,
    int, int, int, bool, int, callbacks::interrupt&, callbacks::logger&,
    std::vector<callbacks::writer>&, std::vector<csv_file_writer>&,
    std::vector<json_file_writer>&, csv_file_writer&, json_file_writer&, bool,
    bool);

int pathfinder_lbfgs_multi(
    model::model_base& model, const init_contexts_t& inits,
    unsigned int random_seed, unsigned int first_path_number,
    double init_radius, int history_size, double init_alpha, double tol_obj,
    double tol_rel_obj, double tol_grad, double tol_rel_grad,
    double tol_param, int num_iterations, int num_elbo_draws, int num_draws,
    int num_psis_draws, int num_paths, bool save_iterations, int refresh,
    callbacks::interrupt& interrupt, callbacks::logger& logger,
    std::vector<callbacks::writer>& init_writers,
    std::vector<csv_file_writer>& path_parameter_writers,
    std::vector<json_file_writer>& path_diagnostic_writers,
    csv_file_writer& parameter_writer, bool calculate_lp,
    bool psis_resample) {
  // Fills the template's diagnostic_writer parameter, which is unnamed there and so never touched.
  json_file_writer unused(nullptr);
  // The extra writer makes 28 arguments against this function's 27, so overload resolution picks
  // the template and the call does not recurse.
  return pathfinder_lbfgs_multi(
      model, inits, random_seed, first_path_number, init_radius, history_size,
      init_alpha, tol_obj, tol_rel_obj, tol_grad, tol_rel_grad, tol_param,
      num_iterations, num_elbo_draws, num_draws, num_psis_draws, num_paths,
      save_iterations, refresh, interrupt, logger, init_writers,
      path_parameter_writers, path_diagnostic_writers, parameter_writer,
      unused, calculate_lp, psis_resample);
}

}  // namespace pathfinder
}  // namespace services
}  // namespace velk
