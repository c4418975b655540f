#ifndef VELK_SERVICES_SAMPLE_STANDALONE_GQS_HPP
#define VELK_SERVICES_SAMPLE_STANDALONE_GQS_HPP

#include <Eigen/Core>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/sample/chain_io.hpp>

namespace velk {
namespace services {

namespace internal {

// The chains of standalone_generate as gathered by the overload below.
int standalone_generate_chains(model::model_base& model, int num_chains,
                               const std::vector<Eigen::MatrixXd>& draws,
                               unsigned int seed,
                               callbacks::interrupt& interrupt,
                               callbacks::logger& logger,
                               const std::vector<callbacks::writer*>& writers);

}  // namespace internal

// The model's generated quantities for the draws of an earlier fit: draws
// holds one row per draw and one column per constrained parameter value (no
// transformed parameters, no generated quantities). Writes the generated
// quantities' names, then one row per draw (values joined by ","), computed
// with the engine seeded with (seed, 1); the interrupt is called once per
// draw.
//
// Returns 65 for an empty draws matrix ("Empty set of draws from fitted
// model."), for the wrong number of columns ("Wrong number of parameter
// values in draws from fitted model.  Expecting N columns, found M
// columns.") and for a draw that cannot be unconstrained (the model's text
// and the reason; the rows before it stay written); 78 when the model has
// no generated quantities ("Model doesn't generate any quantities of
// interest.", checked after the empty draws); 70 when anything else fails;
// else 0. Every message goes to logger at error level.
int standalone_generate(model::model_base& model, const Eigen::MatrixXd& draws,
                        unsigned int seed, callbacks::interrupt& interrupt,
                        callbacks::logger& logger,
                        callbacks::writer& sample_writer);

// The same for num_chains sets of draws, set i written to writer i with
// the engine seeded with (seed, i + 1); rows are written as blocks, their
// values joined by ", ". One chain is exactly the overload above.
//
// Checked in this order, before any draw is processed: the model's
// generated quantities (78), then for each chain in turn an empty matrix
// or a wrong column count (65; the message ends " columns in draws from
// chain i." with i counted from 0), after which the chain's header is
// written. Then the chains run as the tasks of one parallel loop; a draw
// that cannot be unconstrained (std::domain_error) stops its chain and
// every chain not yet started, and gives 65; any other exception gives 70.
// A negative num_chains, or fewer matrices or writers than chains, raises
// std::invalid_argument before anything is done.
template <class Writer>
int standalone_generate(model::model_base& model, int num_chains,
                        const std::vector<Eigen::MatrixXd>& draws,
                        unsigned int seed, callbacks::interrupt& interrupt,
                        callbacks::logger& logger,
                        std::vector<Writer>& sample_writers) {
  if (num_chains < 0)
    throw std::invalid_argument("standalone_generate: number of chains is " +
                                std::to_string(num_chains) +
                                ", but must not be negative");
  const std::size_t n = static_cast<std::size_t>(num_chains);
  if (draws.size() < n)
    internal::throw_too_few("draw matrices", draws.size(), n);
  return internal::standalone_generate_chains(
      model, num_chains, draws, seed, interrupt, logger,
      internal::borrow_writers<callbacks::writer>("sample writers", n,
                                                  sample_writers));
}

}  // namespace services
}  // namespace velk

#endif
