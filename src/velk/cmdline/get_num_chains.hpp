#ifndef VELK_CMDLINE_GET_NUM_CHAINS_HPP
#define VELK_CMDLINE_GET_NUM_CHAINS_HPP

#include <velk/cmdline/argument_parser.hpp>

namespace cmdvelk {

// How many chains, paths or fitted files the run has: pathfinder's
// num_paths, generate_quantities' num_chains, sample's num_chains, and 1
// for every other method. Several chains with the static HMC engine raise
// std::invalid_argument
//   Argument 'num_chains' is unavailable for the 'static' HMC engine.
unsigned int get_num_chains(argument_parser& parser);

}  // namespace cmdvelk

#endif
