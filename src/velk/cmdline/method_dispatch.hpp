#ifndef VELK_CMDLINE_METHOD_DISPATCH_HPP
#define VELK_CMDLINE_METHOD_DISPATCH_HPP

#include <velk/cmdline/argument_parser.hpp>
#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/list_argument.hpp>
#include <velk/cmdline/run_state.hpp>

#include <stdexcept>
#include <string>

namespace cmdvelk {

// Runs the selected method with the run's state and returns its result
// code: the service's code, 1 for a choice no branch handles, a failed
// log_prob evaluation or a gradient test with one failing entry (the count
// of failing entries otherwise), 78 for a failed Laplace approximation.
// Each branch reads its settings, makes its checks and reads its own input
// files before it sets up the output files (run_state::open_outputs);
// after the service's last write the outputs are finished with the code
// (run_state::finish_outputs), which checks every one. The driver's
// refusals are std::invalid_argument.
int run_method(run_state& state);

// Refuses a request to save the adapted metric that no run could honour,
// before any file is read or created: without adaptation, with the
// fixed_param sampler and with the static HMC engine, whose services write
// no metric. The message is composed on the state's message stream.
void check_metric_request(run_state& state);

namespace internal {

// The name of the selected value of the list argument at the end of the
// path; "encountered nullptr" when there is none.
template <typename... Names>
std::string list_value(argument_parser& parser, const char* first,
                       Names... rest) {
  auto* list = dynamic_cast<list_argument*>(get_arg(parser, first, rest...));
  if (list == nullptr) throw std::invalid_argument("encountered nullptr");
  return list->value();
}

// The branches of run_method, one file per method family.
int run_sample(run_state& state);
int run_optimize(run_state& state);
int run_laplace(run_state& state);
int run_pathfinder(run_state& state);
int run_variational(run_state& state);
int run_generate_quantities(run_state& state);
int run_log_prob(run_state& state);
int run_diagnose(run_state& state);

}  // namespace internal
}  // namespace cmdvelk

#endif
