/*
 * Runs the gradient test in one pass: a seeded engine feeds the search for initial values, and the
 * point found goes to the finite-difference comparison, whose count of mismatches is the result.
 */
#include <boost/random/mixmax.hpp>
#include <vector>
#include <velk/model/test_gradients.hpp>
#include <velk/services/sample/diagnose.hpp>
#include <velk/services/util/initialize.hpp>
#include <velk/services/util/make_chain_rng.hpp>

namespace velk {
namespace services {
namespace diagnose {

int diagnose(model::model_base& model, const io::var_context& init,
             unsigned int random_seed, unsigned int chain, double init_radius,
             double epsilon, double error, callbacks::interrupt& interrupt,
             callbacks::logger& logger, callbacks::writer& init_writer,
             callbacks::writer& parameter_writer) {
  boost::random::mixmax rng = util::make_chain_rng(random_seed, chain);
  // Comes before the mode line, so a failed initialisation leaves the call without that line being
  // logged.
  std::vector<double> cont_vector = util::initialize<true>(
      model, init, rng, init_radius, false, logger, init_writer);
  logger.info("TEST GRADIENT MODE");
  // Stays empty: only the continuous parameters carry values into the test.
  std::vector<int> disc_vector;
  // The count is returned unchanged, so a nonzero result here is not one of the service error
  // codes.
  return model::test_gradients<true, true>(model, cont_vector, disc_vector,
                                           epsilon, error, interrupt, logger,
                                           parameter_writer);
}

}  // namespace diagnose
}  // namespace services
}  // namespace velk
