#ifndef VELK_SERVICES_UTIL_MCMC_WRITER_HPP
#define VELK_SERVICES_UTIL_MCMC_WRITER_HPP

#include <boost/random/mixmax.hpp>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/mcmc/base_mcmc.hpp>
#include <velk/mcmc/sample.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace util {

// Turns one chain's draws into lines of its output CSV file and of its
// diagnostic file: the column headers, one row per kept draw, the
// adaptation block after warm-up and the timing block at the end, which it
// also logs. Borrows both writers and the logger, which must outlive it;
// the discarding base writer stands in for a diagnostic file nobody asked
// for.
//
// A row is the draw's lp__ and accept_stat__, the sampler's columns, then
// the model's constrained values with transformed parameters and generated
// quantities, completed with NaN to the width of the header. The buffers of
// a row are kept between draws, so that after the first no row allocates.
class mcmc_writer {
 public:
  mcmc_writer(callbacks::writer& sample_writer,
              callbacks::writer& diagnostic_writer, callbacks::logger& logger);

  // The output CSV header; fixes the width that every row's model part is
  // completed to.
  void write_sample_names(const mcmc::sample& sample, mcmc::base_mcmc& sampler,
                          const model::model_base& model);

  // lp__, accept_stat__, the sampler's columns, then the position, momentum
  // and gradient names from the model's unconstrained parameter names.
  void write_diagnostic_names(const mcmc::sample& sample,
                              mcmc::base_mcmc& sampler,
                              const model::model_base& model);

  // One row for the draw. A std::domain_error from write_array (a
  // transformed parameter or generated quantity outside its support) is
  // logged at info and the row is written with the values computed so far,
  // NaN from the first one that was not; any other exception is logged and
  // passes on with no row written. The model's generated quantities draw
  // from rng.
  void write_sample_params(boost::random::mixmax& rng,
                           const mcmc::sample& sample, mcmc::base_mcmc& sampler,
                           const model::model_base& model);

  void write_diagnostic_row(const mcmc::sample& sample,
                            mcmc::base_mcmc& sampler);

  // "Adaptation terminated", then the sampler's step size and metric.
  void write_adapt_finish(mcmc::base_mcmc& sampler);

  // The five timing lines to the output CSV file, then to the diagnostic
  // file, then to the logger. The seconds always have six significant
  // digits, whatever precision the rows are written with.
  void write_timing(double warmup_seconds, double sampling_seconds);
  void log_timing(double warmup_seconds, double sampling_seconds);

  std::size_t num_sample_columns() const { return sample_column_count; }
  std::size_t num_sampler_columns() const { return sampler_column_count; }
  std::size_t num_model_columns() const { return model_column_count; }

 private:
  void write_timing(callbacks::writer& writer, double warmup_seconds,
                    double sampling_seconds);

  callbacks::writer& sample_writer;
  callbacks::writer& diagnostic_writer;
  callbacks::logger& logger;
  std::size_t sample_column_count;
  std::size_t sampler_column_count;
  std::size_t model_column_count;

  // Kept between rows.
  std::vector<double> row;
  std::vector<double> params;
  std::vector<double> model_values;
  std::vector<int> params_i;
  std::stringstream model_messages;
};

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
