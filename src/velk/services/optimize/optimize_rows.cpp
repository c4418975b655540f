/*
 * Builds the output table of an optimize run, a header and then one row per reported point. Both
 * row writers share one builder and differ in what a failing write_array leads to. A row is
 * complete before the writer sees it, so a model failure never leaves half a row behind.
 */
#include <velk/services/optimize/optimize_rows.hpp>

#include <exception>
#include <sstream>
#include <string>

namespace velk {
namespace services {
namespace optimize {
namespace internal {

namespace {

std::vector<double> make_row(const model::model_base& model,
                             boost::random::mixmax& rng,
                             std::vector<double>& x, double lp,
                             std::ostream& msgs) {
  std::vector<int> no_ints;
  std::vector<double> values;
  // The two true flags must match those in write_header, or values and column names no longer line
  // up.
  model.write_array(rng, x, no_ints, values, true, true, &msgs);
  // Goes in front once write_array has filled the vector: lp = -3.5 with values 1, 2 gives -3.5,
  // 1, 2.
  values.insert(values.begin(), lp);
  return values;
}

void log_if_text(callbacks::logger& logger, const std::stringstream& msgs) {
  // Keeps a silent model from adding an empty log entry for each row.
  if (!msgs.str().empty()) logger.info(msgs);
}

}  // namespace

void write_header(const model::model_base& model, callbacks::writer& writer) {
  std::vector<std::string> names;
  model.constrained_param_names(names, true, true);
  names.insert(names.begin(), "lp__");
  writer(names);
}

void write_row(const model::model_base& model, boost::random::mixmax& rng,
               std::vector<double>& x, double lp, callbacks::logger& logger,
               callbacks::writer& writer) {
  std::stringstream msgs;
  const std::vector<double> row = make_row(model, rng, x, lp, msgs);
  log_if_text(logger, msgs);
  writer(row);
}

bool try_write_row(const model::model_base& model, boost::random::mixmax& rng,
                   std::vector<double>& x, double lp, callbacks::logger& logger,
                   callbacks::writer& writer) {
  // Declared outside the try block so that the handler can still log what the model printed before
  // it threw.
  std::stringstream msgs;
  std::vector<double> row;
  try {
    row = make_row(model, rng, x, lp, msgs);
  } catch (const std::exception& e) {
    log_if_text(logger, msgs);
    logger.error(e.what());
    return false;
  }
  log_if_text(logger, msgs);
  writer(row);
  return true;
}

}  // namespace internal
}  // namespace optimize
}  // namespace services
}  // namespace velk
