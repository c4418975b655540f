/*
 * Finds the optimizer's starting point, turning a std::exception from initialize into a logged
 * error and a false return.
 */
#include <velk/services/optimize/initial_point.hpp>

#include <velk/services/util/initialize.hpp>

#include <exception>

namespace velk {
namespace services {
namespace optimize {
namespace internal {

bool initial_point(model::model_base& model, const io::var_context& init,
                   boost::random::mixmax& rng, double init_radius,
                   callbacks::logger& logger, callbacks::writer& init_writer,
                   std::vector<double>& x) {
  try {
    // Neither the Jacobian nor gradient timing is requested. If initialize throws, the assignment
    // never happens and x keeps its earlier contents.
    x = util::initialize<false>(model, init, rng, init_radius, false, logger,
                                init_writer);
  } catch (const std::exception& e) {
    logger.error(e.what());
    return false;
  }
  return true;
}

}  // namespace internal
}  // namespace optimize
}  // namespace services
}  // namespace velk
