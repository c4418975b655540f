/*
 * Holds the two argument errors of the Laplace sampler and its instantiations for model_base, one
 * with the log-Jacobian and one without. The sampling template calls the throwing functions before
 * it writes any output.
 */
#include <velk/services/laplace/laplace_sample_impl.hpp>

#include <sstream>
#include <stdexcept>

namespace velk {
namespace services {
namespace internal {

void throw_bad_draws(int draws) {
  throw std::domain_error("Number of draws must be > 0; found draws = "
                          + std::to_string(draws));
}

// Both lengths go into the text: a mode of length 3 for a model with 5 unconstrained parameters
// reads "expected 5" and "size = 3".
void throw_bad_mode_size(int expected, long found) {
  std::stringstream msg;
  msg << "Specified mode is wrong size; expected " << expected
      << " unconstrained parameters, but specified mode has size = " << found;
  throw std::domain_error(msg.str());
}

template void laplace_sample<false, model::model_base>(
    const model::model_base&, const Eigen::VectorXd&, int, bool, unsigned int,
    int, callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::structured_writer&);
template void laplace_sample<true, model::model_base>(
    const model::model_base&, const Eigen::VectorXd&, int, bool, unsigned int,
    int, callbacks::interrupt&, callbacks::logger&, callbacks::writer&,
    callbacks::structured_writer&);

}  // namespace internal
}  // namespace services
}  // namespace velk
