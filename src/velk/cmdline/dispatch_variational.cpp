// The variational branch of the method dispatch.
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/method_dispatch.hpp>
#include <velk/services/advi/fullrank.hpp>
#include <velk/services/advi/meanfield.hpp>

namespace cmdvelk {
namespace internal {

// Reads the variational settings from the parsed arguments, picks one of two services by the
// algorithm's name and returns what that service returns. The settings are read first, so a path
// that get_arg_val cannot resolve raises before open_outputs is called.
int run_variational(run_state& s) {
  argument_parser& p = s.parser;
  const std::string algorithm
      = list_value(p, "method", "variational", "algorithm");
  // The template type must be the singleton's own: get_arg_val raises on a mismatch instead of
  // converting.
  const int grad_samples
      = get_arg_val<int>(p, "method", "variational", "grad_samples");
  const int elbo_samples
      = get_arg_val<int>(p, "method", "variational", "elbo_samples");
  const int iter = get_arg_val<int>(p, "method", "variational", "iter");
  const double tol_rel_obj
      = get_arg_val<double>(p, "method", "variational", "tol_rel_obj");
  const double eta = get_arg_val<double>(p, "method", "variational", "eta");
  const bool adapt_engaged
      = get_arg_val<bool>(p, "method", "variational", "adapt", "engaged");
  const int adapt_iter
      = get_arg_val<int>(p, "method", "variational", "adapt", "iter");
  const int eval_elbo
      = get_arg_val<int>(p, "method", "variational", "eval_elbo");
  const int output_samples
      = get_arg_val<int>(p, "method", "variational", "output_samples");

  namespace advi = velk::services::experimental::advi;
  using velk::model::model_base;
  // One pointer serves both services, as they take the same arguments; "meanfield" fails the first
  // test and passes the second, and any other name gives null.
  auto* service = algorithm == "fullrank"    ? &advi::fullrank<model_base>
                  : algorithm == "meanfield" ? &advi::meanfield<model_base>
                                             : nullptr;
  // An unmatched name ends here with 1, before open_outputs.
  if (service == nullptr) return 1;
  s.open_outputs();
  // This method runs a single chain, so each per-chain vector gives its element 0.
  return service(
      s.model, *s.init_contexts[0], s.seed, s.id, s.init_radius, grad_samples,
      elbo_samples, iter, tol_rel_obj, eta, adapt_engaged, adapt_iter,
      eval_elbo, output_samples, s.interrupt, s.logger, s.init_writers[0],
      s.sample[0], s.diagnostic_csv[0]);
}

}  // namespace internal
}  // namespace cmdvelk
