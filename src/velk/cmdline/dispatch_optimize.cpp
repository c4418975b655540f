// The optimize and laplace branches of the method dispatch.
#include <velk/cmdline/get_arg_val.hpp>
#include <velk/cmdline/laplace_mode.hpp>
#include <velk/cmdline/method_dispatch.hpp>
#include <velk/services/laplace/laplace_sample.hpp>
#include <velk/services/optimize/bfgs.hpp>
#include <velk/services/optimize/lbfgs.hpp>
#include <velk/services/optimize/newton.hpp>

#include <Eigen/Core>

#include <exception>

namespace cmdvelk {

namespace {

namespace opt = velk::services::optimize;
using velk::model::model_base;

// The line-search and convergence settings that BFGS and L-BFGS share.
struct bfgs_settings {
  // Newton runs keep these zeros, since the Newton service takes none of the six. read_bfgs fills
  // the struct by position, so the order of the members here has to match the order of its return
  // list.
  double init_alpha = 0, tol_obj = 0, tol_rel_obj = 0, tol_grad = 0,
         tol_rel_grad = 0, tol_param = 0;
};

// The algorithm name is one step of the argument path, so the same six names are looked up under
// either bfgs or lbfgs. The caller passes one of those two.
bfgs_settings read_bfgs(argument_parser& p, const char* algorithm) {
  auto value = [&](const char* name) {
    return get_arg_val<double>(p, "method", "optimize", "algorithm",
                               algorithm, name);
  };
  return {value("init_alpha"),  value("tol_obj"),      value("tol_rel_obj"),
          value("tol_grad"),    value("tol_rel_grad"), value("tol_param")};
}

}  // namespace

namespace internal {

// Reads the settings first, opens the outputs next and then makes one service call, whose code is
// returned unchanged. An algorithm other than the three handled here gives 1.
int run_optimize(run_state& s) {
  argument_parser& p = s.parser;
  const int iter = get_arg_val<int>(p, "method", "optimize", "iter");
  const bool save_iterations
      = get_arg_val<bool>(p, "method", "optimize", "save_iterations");
  const bool jacobian = get_arg_val<bool>(p, "method", "optimize", "jacobian");
  const std::string algorithm
      = list_value(p, "method", "optimize", "algorithm");
  // This returns ahead of open_outputs, so an unhandled choice ends the run without that call. It
  // also lets the last else below stand for lbfgs.
  if (algorithm != "newton" && algorithm != "bfgs" && algorithm != "lbfgs")
    return 1;
  // Looked up for lbfgs alone, under its own path; the 0 of the other algorithms is never passed
  // to a service.
  const int history_size
      = algorithm == "lbfgs"
            ? get_arg_val<int>(p, "method", "optimize", "algorithm", "lbfgs",
                               "history_size")
            : 0;
  const bfgs_settings b = algorithm == "newton"
                              ? bfgs_settings{}
                              : read_bfgs(p, algorithm.c_str());

  s.open_outputs();
  // One optimization runs from one starting point, so only element 0 of each vector is used, and
  // each vector needs at least one element.
  const velk::io::var_context& init = *s.init_contexts[0];
  velk::callbacks::writer& init_w = s.init_writers[0];
  velk::callbacks::writer& sample_w = s.sample[0];
  int code;
  // jacobian is known only at run time but is a template argument of the services, hence two
  // spelled-out calls for each algorithm. With algorithm=newton and jacobian=1, the first of the
  // two Newton calls runs.
  if (algorithm == "newton")
    code = jacobian
               ? opt::newton<model_base, true>(s.model, init, s.seed, s.id,
                                               s.init_radius, iter,
                                               save_iterations, s.interrupt,
                                               s.logger, init_w, sample_w)
               : opt::newton<model_base, false>(s.model, init, s.seed, s.id,
                                                s.init_radius, iter,
                                                save_iterations, s.interrupt,
                                                s.logger, init_w, sample_w);
  else if (algorithm == "bfgs")
    code = jacobian
               ? opt::bfgs<model_base, true>(
                   s.model, init, s.seed, s.id, s.init_radius, b.init_alpha,
                   b.tol_obj, b.tol_rel_obj, b.tol_grad, b.tol_rel_grad,
                   b.tol_param, iter, save_iterations, s.refresh, s.interrupt,
                   s.logger, init_w, sample_w)
               : opt::bfgs<model_base, false>(
                   s.model, init, s.seed, s.id, s.init_radius, b.init_alpha,
                   b.tol_obj, b.tol_rel_obj, b.tol_grad, b.tol_rel_grad,
                   b.tol_param, iter, save_iterations, s.refresh, s.interrupt,
                   s.logger, init_w, sample_w);
  else
    code = jacobian
               ? opt::lbfgs<model_base, true>(
                   s.model, init, s.seed, s.id, s.init_radius, history_size,
                   b.init_alpha, b.tol_obj, b.tol_rel_obj, b.tol_grad,
                   b.tol_rel_grad, b.tol_param, iter, save_iterations,
                   s.refresh, s.interrupt, s.logger, init_w, sample_w)
               : opt::lbfgs<model_base, false>(
                   s.model, init, s.seed, s.id, s.init_radius, history_size,
                   b.init_alpha, b.tol_obj, b.tol_rel_obj, b.tol_grad,
                   b.tol_rel_grad, b.tol_param, iter, save_iterations,
                   s.refresh, s.interrupt, s.logger, init_w, sample_w);
  return code;
}

int run_laplace(run_state& s) {
  argument_parser& p = s.parser;
  const std::string mode_file
      = get_arg_val<std::string>(p, "method", "laplace", "mode");
  // An empty name means that there is no mode to sample around, so the run is refused before the
  // outputs are opened.
  if (mode_file.empty()) {
    s.msg << "Missing mode argument, cannot get laplace sample without "
             "parameter estimates theta-hat";
    throw std::invalid_argument(s.msg.str());
  }
  // Loaded before open_outputs, so an exception from reading the mode leaves run_laplace ahead of
  // that call and outside the try block below.
  const Eigen::VectorXd mode = get_laplace_mode(mode_file, s.model);
  const bool jacobian = get_arg_val<bool>(p, "method", "laplace", "jacobian");
  const bool calculate_lp
      = get_arg_val<bool>(p, "method", "laplace", "calculate_lp");
  const int draws = get_arg_val<int>(p, "method", "laplace", "draws");

  s.open_outputs();
  const model_base& model = s.model;
  int code = 0;
  // Nothing is taken from laplace_sample as a result: a return without an exception counts as
  // success and leaves code at 0. Only exceptions from the sampling itself become a code; the
  // earlier ones propagate to the caller.
  try {
    if (jacobian)
      velk::services::internal::laplace_sample<true>(
          model, mode, draws, calculate_lp, s.seed, s.refresh, s.interrupt,
          s.logger, s.sample[0], s.diagnostic_json[0]);
    else
      velk::services::internal::laplace_sample<false>(
          model, mode, draws, calculate_lp, s.seed, s.refresh, s.interrupt,
          s.logger, s.sample[0], s.diagnostic_json[0]);
  } catch (const std::exception& e) {
    s.logger.error(e.what());
    code = 78;
  }
  return code;
}

}  // namespace internal
}  // namespace cmdvelk
