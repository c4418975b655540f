#ifndef VELK_SERVICES_OPTIMIZE_OPTIMIZE_ROWS_HPP
#define VELK_SERVICES_OPTIMIZE_OPTIMIZE_ROWS_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/model/model_base.hpp>

#include <boost/random/mixmax.hpp>

#include <vector>

namespace velk {
namespace services {
namespace optimize {
namespace internal {

// The rows of an optimize output CSV: a header of "lp__" and the model's
// constrained names (transformed parameters and generated quantities
// included), then per point its log density followed by write_array of the
// point.

void write_header(const model::model_base& model, callbacks::writer& writer);

// Writes the row of x; text the model prints meanwhile is logged at info.
// Every exception passes through.
void write_row(const model::model_base& model, boost::random::mixmax& rng,
               std::vector<double>& x, double lp, callbacks::logger& logger,
               callbacks::writer& writer);

// As write_row, but a std::exception from write_array is logged (the
// model's text at info, then the message at error) and reported by
// returning false, with nothing written. Exceptions of the logger and the
// writer still pass through.
bool try_write_row(const model::model_base& model, boost::random::mixmax& rng,
                   std::vector<double>& x, double lp, callbacks::logger& logger,
                   callbacks::writer& writer);

}  // namespace internal
}  // namespace optimize
}  // namespace services
}  // namespace velk

#endif
