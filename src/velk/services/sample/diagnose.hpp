#ifndef VELK_SERVICES_SAMPLE_DIAGNOSE_HPP
#define VELK_SERVICES_SAMPLE_DIAGNOSE_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace diagnose {

// The gradient test: finds initial values as sampling does (engine seeded
// with (random_seed, chain), the Jacobian adjustment, no gradient timing;
// the values go to init_writer), logs "TEST GRADIENT MODE" and compares the
// gradient of the log density (constants dropped, Jacobian included) at
// that point with central finite differences of step epsilon, writing the
// table to parameter_writer. Returns the number of entries that differ by
// more than error, 0 when all agree.
//
// Catches nothing: "Initialization failed." and every other exception
// leave the call.
int diagnose(model::model_base& model, const io::var_context& init,
             unsigned int random_seed, unsigned int chain, double init_radius,
             double epsilon, double error, callbacks::interrupt& interrupt,
             callbacks::logger& logger, callbacks::writer& init_writer,
             callbacks::writer& parameter_writer);

}  // namespace diagnose
}  // namespace services
}  // namespace velk

#endif
