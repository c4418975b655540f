#include <exception>
#include <limits>
#include <stdexcept>
#include <velk/services/util/mcmc_writer.hpp>

namespace velk {
namespace services {
namespace util {

namespace {

// The three timing lines, each built by a fresh stream so that the seconds
// are in its default format (six significant digits) and never in the
// precision of the file. The blanks line the numbers up under the first.
void timing_lines(double warmup_seconds, double sampling_seconds,
                  std::stringstream (&lines)[3]) {
  const std::string indent(15, ' ');
  lines[0] << " Elapsed Time: " << warmup_seconds << " seconds (Warm-up)";
  lines[1] << indent << sampling_seconds << " seconds (Sampling)";
  lines[2] << indent << warmup_seconds + sampling_seconds << " seconds (Total)";
}

// Passes what the model printed to the logger as one message and empties
// the stream, so that each text is logged once.
void log_messages(std::stringstream& messages, callbacks::logger& logger) {
  if (!messages.str().empty()) {
    logger.info(messages);
    messages.str(std::string());
  }
  messages.clear();
}

}  // namespace

mcmc_writer::mcmc_writer(callbacks::writer& sample_writer,
                         callbacks::writer& diagnostic_writer,
                         callbacks::logger& logger)
    : sample_writer(sample_writer),
      diagnostic_writer(diagnostic_writer),
      logger(logger),
      sample_column_count(0),
      sampler_column_count(0),
      model_column_count(0) {}

void mcmc_writer::write_sample_names(const mcmc::sample& /*sample*/,
                                     mcmc::base_mcmc& sampler,
                                     const model::model_base& model) {
  std::vector<std::string> names{"lp__", "accept_stat__"};
  sample_column_count = names.size();
  sampler.get_sampler_param_names(names);
  sampler_column_count = names.size() - sample_column_count;
  // Asked into a list of its own, so that the counts hold even for a model
  // that replaces the list's content instead of appending to it.
  std::vector<std::string> model_names;
  model.constrained_param_names(model_names, true, true);
  model_column_count = model_names.size();
  names.insert(names.end(), model_names.begin(), model_names.end());
  sample_writer(names);
}

void mcmc_writer::write_diagnostic_names(const mcmc::sample& /*sample*/,
                                         mcmc::base_mcmc& sampler,
                                         const model::model_base& model) {
  std::vector<std::string> names{"lp__", "accept_stat__"};
  sampler.get_sampler_param_names(names);
  std::vector<std::string> model_names;
  model.unconstrained_param_names(model_names, false, false);
  sampler.get_sampler_diagnostic_names(model_names, names);
  diagnostic_writer(names);
}

void mcmc_writer::write_sample_params(boost::random::mixmax& rng,
                                      const mcmc::sample& sample,
                                      mcmc::base_mcmc& sampler,
                                      const model::model_base& model) {
  row.clear();
  row.push_back(sample.log_density());
  row.push_back(sample.accept_stat());
  sampler.get_sampler_params(row);

  const Eigen::VectorXd& q = sample.params();
  params.assign(q.data(), q.data() + q.size());
  // Emptied, not just overwritten: a model that fails before sizing its
  // output must leave NaN in the row, never the previous draw's values.
  model_values.clear();
  try {
    model.write_array(rng, params, params_i, model_values, true, true,
                      &model_messages);
    log_messages(model_messages, logger);
  } catch (const std::domain_error& e) {
    log_messages(model_messages, logger);
    logger.info(e.what());
  } catch (const std::exception& e) {
    log_messages(model_messages, logger);
    logger.info(e.what());
    throw;
  }

  row.insert(row.end(), model_values.begin(), model_values.end());
  if (model_values.size() < model_column_count)
    row.insert(row.end(), model_column_count - model_values.size(),
               std::numeric_limits<double>::quiet_NaN());
  sample_writer(row);
}

void mcmc_writer::write_diagnostic_row(const mcmc::sample& sample,
                                       mcmc::base_mcmc& sampler) {
  row.clear();
  row.push_back(sample.log_density());
  row.push_back(sample.accept_stat());
  sampler.get_sampler_params(row);
  sampler.get_sampler_diagnostics(row);
  diagnostic_writer(row);
}

void mcmc_writer::write_adapt_finish(mcmc::base_mcmc& sampler) {
  sample_writer("Adaptation terminated");
  sampler.write_sampler_state(sample_writer);
}

void mcmc_writer::write_timing(callbacks::writer& writer, double warmup_seconds,
                               double sampling_seconds) {
  std::stringstream lines[3];
  timing_lines(warmup_seconds, sampling_seconds, lines);
  writer();
  for (const std::stringstream& line : lines) writer(line.str());
  writer();
}

void mcmc_writer::write_timing(double warmup_seconds, double sampling_seconds) {
  write_timing(sample_writer, warmup_seconds, sampling_seconds);
  write_timing(diagnostic_writer, warmup_seconds, sampling_seconds);
  log_timing(warmup_seconds, sampling_seconds);
}

void mcmc_writer::log_timing(double warmup_seconds, double sampling_seconds) {
  std::stringstream lines[3];
  timing_lines(warmup_seconds, sampling_seconds, lines);
  logger.info(std::string());
  for (const std::stringstream& line : lines) logger.info(line);
  logger.info(std::string());
}

}  // namespace util
}  // namespace services
}  // namespace velk
