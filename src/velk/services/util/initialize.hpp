#ifndef VELK_SERVICES_UTIL_INITIALIZE_HPP
#define VELK_SERVICES_UTIL_INITIALIZE_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

#include <boost/random/mixmax.hpp>

#include <vector>

namespace velk {
namespace services {
namespace util {

// Finds unconstrained values at which a method can start: the log density
// (all constants kept; with the log-Jacobian when `jacobian`) is finite and
// its gradient has a finite sum. Parameters present in `init` keep the
// user's values; the others are drawn uniformly in (-init_radius,
// init_radius) on the unconstrained scale, or set to 0 when the radius is 0.
// One attempt when every parameter is given or the radius is 0, otherwise
// up to 100; every attempt draws a full point from rng, given parameters
// included, unless the radius is 0.
//
// A value outside its support (std::domain_error) rejects the attempt with
// a warning; any other exception is logged and rethrown unchanged. On
// success the values go to init_writer as one row and are returned, after
// the gradient timing when print_timing is set. When every attempt fails
// the reason is logged at error level and std::domain_error
// "Initialization failed." is raised. A negative or non-finite radius is
// refused at once with std::domain_error.
//
// Instantiated for jacobian = true (sampling, the gradient test,
// variational inference) and false (optimization, Pathfinder).
template <bool jacobian>
std::vector<double> initialize(model::model_base& model,
                               const io::var_context& init,
                               boost::random::mixmax& rng, double init_radius,
                               bool print_timing, callbacks::logger& logger,
                               callbacks::writer& init_writer);

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
