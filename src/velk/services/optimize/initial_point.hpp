#ifndef VELK_SERVICES_OPTIMIZE_INITIAL_POINT_HPP
#define VELK_SERVICES_OPTIMIZE_INITIAL_POINT_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

#include <boost/random/mixmax.hpp>

#include <vector>

namespace velk {
namespace services {
namespace optimize {
namespace internal {

// The start of every optimize run: util::initialize without the Jacobian
// adjustment, whatever the service's switch, and without the timing
// report. Its failure (any std::exception) is logged at error level and
// reported by returning false.
bool initial_point(model::model_base& model, const io::var_context& init,
                   boost::random::mixmax& rng, double init_radius,
                   callbacks::logger& logger, callbacks::writer& init_writer,
                   std::vector<double>& x);

}  // namespace internal
}  // namespace optimize
}  // namespace services
}  // namespace velk

#endif
