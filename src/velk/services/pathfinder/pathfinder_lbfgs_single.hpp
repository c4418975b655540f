#ifndef VELK_SERVICES_PATHFINDER_PATHFINDER_LBFGS_SINGLE_HPP
#define VELK_SERVICES_PATHFINDER_PATHFINDER_LBFGS_SINGLE_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <fstream>
#include <tuple>
#include <type_traits>

namespace velk {
namespace services {
namespace pathfinder {

// What one path hands to the multi-path service: the result code, the log
// importance ratios of the draws written (model minus approximation), the
// matrix written to the CSV (one column per draw: lp_approx__, lp__, then
// the constrained values) and the path's count of log-density evaluations.
// The ratios and the matrix are empty when the path failed.
using path_result_t
    = std::tuple<int, Eigen::ArrayXd, Eigen::MatrixXd, std::size_t>;

template <bool ReturnLpSamples>
using single_path_return_t
    = std::conditional_t<ReturnLpSamples, path_result_t, int>;

// Single-path Pathfinder (Zhang, Carpenter, Gelman and Vehtari): L-BFGS on
// the negated log density (constants dropped, Jacobian adjustment on) from
// initial values found by util::initialize; after every step the recent
// history gives a local normal approximation with a Monte-Carlo ELBO
// estimate of num_elbo_draws draws, and the approximation of the highest
// ELBO yields num_draws approximate draws (its ELBO draws first).
//
// parameter_writer receives the header (lp_approx__, lp__, the constrained
// names), one row per draw and the elapsed time between blank comment
// lines. With save_iterations diagnostic_writer receives one JSON object
// holding a record per iteration; records still open when an exception
// leaves the service are closed, so the file is well-formed JSON. Progress
// goes to the logger: the start and best-iteration lines when refresh is
// not 0, a table row every refresh iterations when refresh > 0. The engine
// is the chain engine of (random_seed, path); every message of the path
// begins with "Path [<path>] :".
//
// Returns 0, or 70 when the run fails: no initial values, a first L-BFGS
// step that fails, no iteration with a finite ELBO, num_elbo_draws or
// num_draws below 1, or (with ReturnLpSamples false) a std::exception in
// an iteration after its step. With ReturnLpSamples true that exception is
// rethrown and the result is a path_result_t. Exceptions from the
// optimizer's construction, the interrupt, the step itself and the writers
// pass through unchanged.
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
    DiagnosticWriter& diagnostic_writer, bool calculate_lp);

#define VELK_PATHFINDER_SINGLE_INSTANCE(RETURN_LP)                            \
  single_path_return_t<RETURN_LP> pathfinder_lbfgs_single<                    \
      RETURN_LP, model::model_base, callbacks::json_writer<std::ofstream>,    \
      callbacks::unique_stream_writer<std::ofstream>>(                        \
      model::model_base&, const io::var_context&, unsigned int, unsigned int, \
      double, int, double, double, double, double, double, double, int, int,  \
      int, bool, int, callbacks::interrupt&, callbacks::logger&,              \
      callbacks::writer&, callbacks::unique_stream_writer<std::ofstream>&,    \
      callbacks::json_writer<std::ofstream>&, bool)

extern template VELK_PATHFINDER_SINGLE_INSTANCE(false);
extern template VELK_PATHFINDER_SINGLE_INSTANCE(true);

}  // namespace pathfinder
}  // namespace services
}  // namespace velk

#endif
