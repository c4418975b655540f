#ifndef VELK_CMDLINE_SERVICES_LOG_PROB_GRAD_HPP
#define VELK_CMDLINE_SERVICES_LOG_PROB_GRAD_HPP

#include <velk/model/model_base.hpp>

#include <functional>
#include <ostream>
#include <vector>

namespace cmdvelk {

// The log_prob table: the header "lp__,g_<name>,..." over the model's
// unconstrained parameter names, then for each point the log density
// (constants dropped, with the log-Jacobian of the constraining transforms
// when `jacobian` is true) and its gradient, comma-separated, one line per
// point, at sig_figs significant digits (a negative value gives 6). A
// failing evaluation raises the model's exception; the lines before it
// stay in the stream. `first_row`, when given, is called once the first
// point is evaluated, before its line is written: the first row is the
// run's first result.
void services_log_prob_grad(const velk::model::model_base& model,
                            bool jacobian,
                            const std::vector<std::vector<double>>& params_set,
                            int sig_figs, std::ostream& output_stream,
                            const std::function<void()>& first_row = {});

}  // namespace cmdvelk

#endif
