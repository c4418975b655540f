#ifndef VELK_SERVICES_ADVI_RUN_ADVI_IMPL_HPP
#define VELK_SERVICES_ADVI_RUN_ADVI_IMPL_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/var_context.hpp>
#include <velk/services/util/experimental_message.hpp>
#include <velk/services/util/initialize.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/variational/advi.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/normal_distribution.hpp>

#include <Eigen/Core>

#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace velk {
namespace services {
namespace experimental {
namespace advi {
namespace internal {

// Result codes of a run.
constexpr int advi_ok = 0;
constexpr int advi_failed = 70;
constexpr int advi_cannot_start = 78;

// One output row: lp__ (always 0), log_p__, log_g__, then the constrained
// values.
inline void write_advi_row(callbacks::writer& parameter_writer,
                           std::vector<double>& row, double log_p, double log_g,
                           const std::vector<double>& values) {
  row.clear();
  row.push_back(0);
  row.push_back(log_p);
  row.push_back(log_g);
  row.insert(row.end(), values.begin(), values.end());
  parameter_writer(row);
}

// The body shared by the mean-field and full-rank services, over the
// family Q; the arguments are theirs, in their order. The engine serves,
// in this order, the initialisation, the step-size adaptation, the ascent,
// the mean row's write_array, then per draw its normal variates and its
// write_array.
template <class Q, class Model>
int run_advi(Model& model, const io::var_context& init,
             unsigned int random_seed, unsigned int chain, double init_radius,
             int grad_samples, int elbo_samples, int max_iterations,
             double tol_rel_obj, double eta, bool adapt_engaged,
             int adapt_iterations, int eval_elbo, int output_samples,
             callbacks::logger& logger, callbacks::writer& init_writer,
             callbacks::writer& parameter_writer,
             callbacks::writer& diagnostic_writer) {
  util::experimental_message(logger);
  boost::random::mixmax rng = util::make_chain_rng(random_seed, chain);

  std::vector<double> cont_vector;
  try {
    cont_vector = util::initialize<true>(model, init, rng, init_radius, true,
                                         logger, init_writer);
  } catch (const std::exception& e) {
    logger.error(e.what());
    return advi_cannot_start;
  }

  std::vector<std::string> names{"lp__", "log_p__", "log_g__"};
  model.constrained_param_names(names, true, true);
  parameter_writer(names);

  // The ADVI object reads the initial point from here; afterwards it holds
  // the final mean and then each draw.
  Eigen::VectorXd cont_params = Eigen::Map<const Eigen::VectorXd>(
      cont_vector.data(), static_cast<Eigen::Index>(cont_vector.size()));
  const variational::advi<Model, Q, boost::random::mixmax> algorithm(
      model, cont_params, rng, grad_samples, elbo_samples, eval_elbo,
      output_samples);

  try {
    diagnostic_writer("iter,time_in_seconds,ELBO");
    Q approximation(cont_params);
    if (adapt_engaged) {
      eta = algorithm.adapt_eta(approximation, adapt_iterations, logger);
      parameter_writer("Stepsize adaptation complete.");
      std::stringstream eta_line;
      eta_line << "eta = " << eta;
      parameter_writer(eta_line.str());
    }
    algorithm.stochastic_gradient_ascent(approximation, eta, tol_rel_obj,
                                         max_iterations, logger,
                                         diagnostic_writer);

    std::vector<int> disc_vector;
    std::vector<double> values;
    std::vector<double> row;
    const Eigen::Index dim = cont_params.size();
    cont_params = approximation.mean();
    for (Eigen::Index d = 0; d < dim; ++d) cont_vector[d] = cont_params[d];
    {
      std::stringstream msg;
      model.write_array(rng, cont_vector, disc_vector, values, true, true,
                        &msg);
      if (msg.tellp() > std::streampos(0)) logger.info(msg);
    }
    // The mean is no draw: it carries neither log density.
    write_advi_row(parameter_writer, row, 0, 0, values);

    logger.info("");
    std::stringstream drawing;
    drawing << "Drawing a sample of size " << output_samples
            << " from the approximate posterior... ";
    logger.info(drawing);

    boost::random::normal_distribution<double> std_normal(0.0, 1.0);
    Eigen::VectorXd eta_draw(dim);
    for (int n = 0; n < output_samples; ++n) {
      for (Eigen::Index d = 0; d < dim; ++d) eta_draw[d] = std_normal(rng);
      // The standard normal log density of eta up to its constant, with no
      // term for the family's scale.
      double log_g = 0;
      for (Eigen::Index d = 0; d < dim; ++d)
        log_g -= (eta_draw[d] * eta_draw[d]) * 0.5;
      cont_params = approximation.transform(eta_draw);
      for (Eigen::Index d = 0; d < dim; ++d) cont_vector[d] = cont_params[d];
      std::stringstream msg;
      model.write_array(rng, cont_vector, disc_vector, values, true, true,
                        &msg);
      const double log_p = model.log_prob_jacobian(cont_params, &msg);
      if (msg.tellp() > std::streampos(0)) logger.info(msg);
      write_advi_row(parameter_writer, row, log_p, log_g, values);
    }
    logger.info("COMPLETED.");
    return advi_ok;
  } catch (const std::exception& e) {
    logger.error(e.what());
    return advi_failed;
  }
}

}  // namespace internal
}  // namespace advi
}  // namespace experimental
}  // namespace services
}  // namespace velk

#endif
