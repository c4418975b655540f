#ifndef VELK_SERVICES_PATHFINDER_PATHFINDER_LBFGS_MULTI_HPP
#define VELK_SERVICES_PATHFINDER_PATHFINDER_LBFGS_MULTI_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

#include <fstream>
#include <memory>
#include <vector>

namespace velk {
namespace services {
namespace pathfinder {

// Multi-path Pathfinder: num_paths single paths (pathfinder_lbfgs_single),
// path i from inits[i] with path number first_path_number + i and the
// writers of index i, run as tasks of one parallel loop, one path per
// task; their draws are pooled in path order. With psis_resample and
// calculate_lp, num_psis_draws draws are resampled with replacement by
// Pareto-smoothed importance weights of the pooled log ratios (engine of
// (random_seed, first_path_number)); otherwise every pooled draw is
// written.
//
// parameter_writer receives the header (lp_approx__, lp__, the constrained
// names) before any path runs, then the draw rows and the timing lines
// between blank comment lines. A path that fails is logged as
// "Pathfinder iteration: <i> failed." (i counted from 0) and left out; the
// others still run. Returns 0, or 70 when no path succeeds ("No
// pathfinders ran successfully" at info) or a std::exception leaves a path
// (its message at error). diagnostic_writer is not used.
//
// The paths share the model, the logger, the interrupt and the
// automatic-differentiation tape, which records one evaluation at a time:
// they run one after another on the calling thread in index order
// (util::run_one_at_a_time), whatever parallelism the caller's scheduler
// allows.
template <typename Model, typename InitContexts, typename InitWriters,
          typename ParamWriter, typename DiagnosticWriter>
int pathfinder_lbfgs_multi(
    Model& model, const InitContexts& inits, unsigned int random_seed,
    unsigned int first_path_number, double init_radius, int history_size,
    double init_alpha, double tol_obj, double tol_rel_obj, double tol_grad,
    double tol_rel_grad, double tol_param, int num_iterations,
    int num_elbo_draws, int num_draws, int num_psis_draws, int num_paths,
    bool save_iterations, int refresh, callbacks::interrupt& interrupt,
    callbacks::logger& logger, InitWriters& init_writers,
    std::vector<ParamWriter>& path_parameter_writers,
    std::vector<DiagnosticWriter>& path_diagnostic_writers,
    ParamWriter& parameter_writer, DiagnosticWriter& diagnostic_writer,
    bool calculate_lp, bool psis_resample);

using init_contexts_t = std::vector<std::shared_ptr<io::var_context>>;
using csv_file_writer = callbacks::unique_stream_writer<std::ofstream>;
using json_file_writer = callbacks::json_writer<std::ofstream>;

extern template int pathfinder_lbfgs_multi<
    model::model_base, init_contexts_t, std::vector<callbacks::writer>,
    csv_file_writer, json_file_writer>(
    model::model_base&, const init_contexts_t&, unsigned int, unsigned int,
    double, int, double, double, double, double, double, double, int, int,
    int, int, int, bool, int, callbacks::interrupt&, callbacks::logger&,
    std::vector<callbacks::writer>&, std::vector<csv_file_writer>&,
    std::vector<json_file_writer>&, csv_file_writer&, json_file_writer&, bool,
    bool);

// The form the command driver calls, without the unused combined
// diagnostic writer.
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
    csv_file_writer& parameter_writer, bool calculate_lp, bool psis_resample);

}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
