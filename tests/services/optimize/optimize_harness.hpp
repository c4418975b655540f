#ifndef VELK_TESTS_SERVICES_OPTIMIZE_OPTIMIZE_HARNESS_HPP
#define VELK_TESTS_SERVICES_OPTIMIZE_OPTIMIZE_HARNESS_HPP

// What the optimize-service tests share: a scriptable interrupt, the
// command line's default settings, one call for either quasi-Newton
// service, and the scripted model's start.

#include <services/message_log.hpp>
#include <services/row_writer.hpp>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/array_var_context.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/optimize/bfgs.hpp>
#include <velk/services/optimize/lbfgs.hpp>

#include <functional>
#include <string>
#include <vector>

namespace velk_test {

// Calls on_call with the number of the call (from 1).
class scripted_interrupt : public velk::callbacks::interrupt {
 public:
  int calls = 0;
  std::function<void(int)> on_call = [](int) {};
  void operator()() override { on_call(++calls); }
};

// The callbacks of one service call, kept for the test to read.
struct service_run {
  message_log log;
  row_writer output;
  row_writer inits;
  scripted_interrupt interrupt;
};

// The optimize group's defaults on the command line.
struct quasi_newton_settings {
  unsigned int seed = 1234;
  unsigned int chain = 1;
  double init_radius = 2;
  int history_size = 5;
  double init_alpha = 1e-3;
  double tol_obj = 1e-12;
  double tol_rel_obj = 1e4;
  double tol_grad = 1e-8;
  double tol_rel_grad = 1e7;
  double tol_param = 1e-8;
  int num_iterations = 2000;
  bool save_iterations = false;
  int refresh = 100;
};

enum class quasi_newton { lbfgs, bfgs };

inline const char* name_of(quasi_newton algorithm) {
  return algorithm == quasi_newton::lbfgs ? "lbfgs" : "bfgs";
}

template <bool jacobian = false>
int run_quasi_newton(quasi_newton algorithm, velk::model::model_base& model,
                     const velk::io::var_context& init,
                     const quasi_newton_settings& s,
                     velk::callbacks::interrupt& interrupt,
                     velk::callbacks::logger& logger,
                     velk::callbacks::writer& init_writer,
                     velk::callbacks::writer& parameter_writer) {
  using velk::model::model_base;
  if (algorithm == quasi_newton::lbfgs)
    return velk::services::optimize::lbfgs<model_base, jacobian>(
        model, init, s.seed, s.chain, s.init_radius, s.history_size,
        s.init_alpha, s.tol_obj, s.tol_rel_obj, s.tol_grad, s.tol_rel_grad,
        s.tol_param, s.num_iterations, s.save_iterations, s.refresh,
        interrupt, logger, init_writer, parameter_writer);
  return velk::services::optimize::bfgs<model_base, jacobian>(
      model, init, s.seed, s.chain, s.init_radius, s.init_alpha, s.tol_obj,
      s.tol_rel_obj, s.tol_grad, s.tol_rel_grad, s.tol_param,
      s.num_iterations, s.save_iterations, s.refresh, interrupt, logger,
      init_writer, parameter_writer);
}

// a = 1, b = (2, 3) for velk_test::scripted_model.
inline velk::io::array_var_context scripted_start() {
  return velk::io::array_var_context({"a", "b"}, {1, 2, 3}, {{}, {2}});
}

// The unconstrained point of an output row (lp__ first).
inline std::vector<double> unconstrained_of(
    const velk::model::model_base& model, const std::vector<double>& row) {
  const std::vector<double> constrained(row.begin() + 1, row.end());
  std::vector<double> u;
  model.unconstrain_array(constrained, u, nullptr);
  return u;
}

}  // namespace velk_test

#endif
