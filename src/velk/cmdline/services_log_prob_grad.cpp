/*
 * Writes a table of log densities and gradients to the caller's stream, evaluating the points in
 * order and finishing each row before the next point is evaluated.
 */
#include <velk/cmdline/services_log_prob_grad.hpp>

#include <velk/model/log_prob_grad.hpp>

#include <string>

namespace cmdvelk {

void services_log_prob_grad(const velk::model::model_base& model,
                            bool jacobian,
                            const std::vector<std::vector<double>>& params_set,
                            int sig_figs, std::ostream& output_stream,
                            const std::function<void()>& first_row) {
  // The precision stays set on the caller's stream after the return.
  output_stream.precision(sig_figs >= 0 ? sig_figs : 6);
  std::vector<std::string> names;
  model.unconstrained_param_names(names, false, false);
  output_stream << "lp__";
  for (const std::string& name : names) output_stream << ",g_" << name;
  output_stream << "\n";

  const std::vector<int> params_int;
  std::vector<double> gradient;
  bool first = true;
  for (const std::vector<double>& params : params_set) {
    // The evaluation comes before any write for its row, so a point that throws leaves no partial
    // line behind.
    const double lp
        = jacobian ? velk::model::log_prob_grad<true, true>(
                         model, params, params_int, gradient)
                   : velk::model::log_prob_grad<true, false>(
                         model, params, params_int, gradient);
    // With an empty params_set the header is still written, but first_row is never called.
    if (first && first_row) first_row();
    first = false;
    output_stream << lp;
    for (double g : gradient) output_stream << "," << g;
    output_stream << "\n";
  }
}

}  // namespace cmdvelk
