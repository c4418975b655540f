/*
 * Derives the number of chains from the parsed arguments by testing one method path after another,
 * a null from get_arg meaning that the path does not lead anywhere. Only the sample method needs a
 * further look, at its algorithm and engine.
 */
#include <velk/cmdline/get_num_chains.hpp>

#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/get_arg_val.hpp>

#include <stdexcept>

namespace cmdvelk {

unsigned int get_num_chains(argument_parser& parser) {
  if (get_arg(parser, "method", "pathfinder") != nullptr)
    return static_cast<unsigned int>(
        get_arg_val<int>(parser, "method", "pathfinder", "num_paths"));
  if (get_arg(parser, "method", "generate_quantities") != nullptr)
    return static_cast<unsigned int>(get_arg_val<int>(
        parser, "method", "generate_quantities", "num_chains"));
  if (get_arg(parser, "method", "sample") == nullptr) return 1;

  const int n = get_arg_val<int>(parser, "method", "sample", "num_chains");
  // With fewer than two chains, or with fixed_param, the engine does not matter, so the checks
  // below are passed over.
  if (n < 2
      || get_arg(parser, "method", "sample", "algorithm", "fixed_param")
             != nullptr)
    return static_cast<unsigned int>(n);
  // Tested before the static engine, because a missing engine would otherwise look like one that
  // is not static.
  if (get_arg(parser, "method", "sample", "algorithm", "hmc", "engine")
      == nullptr)
    throw std::invalid_argument("encountered nullptr");
  if (get_arg(parser, "method", "sample", "algorithm", "hmc", "engine",
              "static")
      != nullptr)
    throw std::invalid_argument(
        "Argument 'num_chains' is unavailable for the 'static' HMC engine.");
  return static_cast<unsigned int>(n);
}

}  // namespace cmdvelk
