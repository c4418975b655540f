/*
 * Picks the branch whose name matches the parsed method and runs it to its end. The outputs are
 * then finished with the branch's code, also when that code reports a failure or no branch
 * matched; an exception from a branch passes straight through and skips that step.
 */
#include <velk/cmdline/method_dispatch.hpp>

namespace cmdvelk {

namespace {

int run_branch(run_state& state) {
  argument_parser& parser = state.parser;
  if (method_is(parser, "pathfinder")) return internal::run_pathfinder(state);
  if (method_is(parser, "generate_quantities"))
    return internal::run_generate_quantities(state);
  if (method_is(parser, "laplace")) return internal::run_laplace(state);
  if (method_is(parser, "log_prob")) return internal::run_log_prob(state);
  if (method_is(parser, "diagnose")) return internal::run_diagnose(state);
  if (method_is(parser, "optimize")) return internal::run_optimize(state);
  if (method_is(parser, "sample")) return internal::run_sample(state);
  if (method_is(parser, "variational"))
    return internal::run_variational(state);
  return 1;
}

}  // namespace

int run_method(run_state& state) {
  const int code = run_branch(state);
  state.finish_outputs(code);
  return code;
}

}  // namespace cmdvelk
