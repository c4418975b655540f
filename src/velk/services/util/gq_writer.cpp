/*
 * Turns an unconstrained draw into one row of generated quantities. Both value functions run the
 * model's write_array through generate, which handles messages and errors, then drop the leading
 * parameter values and fill short output with NaN. The fill width is set by write_gq_names, so the
 * header has to come first; until then the width is 0 and nothing is filled.
 */
#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <velk/services/util/gq_writer.hpp>

namespace velk {
namespace services {
namespace util {

namespace {

void log_messages(const std::stringstream& messages,
                  callbacks::logger& logger) {
  if (!messages.str().empty()) logger.info(messages);
}

// Runs call (the model's write_array). A std::domain_error leaves what was
// computed in the output and is only logged; other exceptions are logged
// and rethrown.
template <typename Call>
void generate(Call call, callbacks::logger& logger) {
  // Collected apart from the logger so that the model's own text is logged before the reason for a
  // failure.
  std::stringstream messages;
  try {
    call(&messages);
  } catch (const std::domain_error& e) {
    log_messages(messages, logger);
    logger.info(e.what());
    return;
  } catch (const std::exception& e) {
    log_messages(messages, logger);
    logger.info(e.what());
    throw;
  }
  log_messages(messages, logger);
}

}  // namespace

gq_writer::gq_writer(callbacks::writer& sample_writer,
                     callbacks::logger& logger, int parameter_column_count)
    : sample_writer(sample_writer),
      logger(logger),
      parameter_column_count(parameter_column_count),
      gq_column_count(0) {}

void gq_writer::write_gq_names(const model::model_base& model) {
  std::vector<std::string> names;
  model.constrained_param_names(names, false, true);
  // A negative count is taken as 0 and a count beyond the names is cut to their number, so the
  // iterator below stays in range.
  const std::size_t first =
      std::min(names.size(),
               static_cast<std::size_t>(std::max(parameter_column_count, 0)));
  // With 5 names and 3 parameter columns, first is 3 and the width is 2.
  gq_column_count = names.size() - first;
  sample_writer(std::vector<std::string>(names.begin() + first, names.end()));
}

void gq_writer::write_gq_values(const model::model_base& model,
                                boost::random::mixmax& rng,
                                std::vector<double>& draw) {
  std::vector<double> out;
  std::vector<int> params_i;
  generate(
      [&](std::ostream* messages) {
        model.write_array(rng, draw, params_i, out, false, true, messages);
      },
      logger);
  // After a domain error the output may be shorter than the parameter block; the minimum then
  // gives an empty row instead of a start past the end.
  const std::size_t first =
      std::min(out.size(),
               static_cast<std::size_t>(std::max(parameter_column_count, 0)));
  std::vector<double> row(out.begin() + first, out.end());
  // Rows are only lengthened: with width 2, one computed value is followed by one NaN, while a
  // longer row is left as it is.
  if (row.size() < gq_column_count)
    row.resize(gq_column_count, std::numeric_limits<double>::quiet_NaN());
  sample_writer(row);
}

void gq_writer::write_gq_values(const model::model_base& model,
                                boost::random::mixmax& rng,
                                Eigen::VectorXd& draw) {
  Eigen::VectorXd out;
  generate(
      [&](std::ostream* messages) {
        model.write_array(rng, draw, out, false, true, messages);
      },
      logger);
  const Eigen::Index first =
      std::min<Eigen::Index>(out.size(), std::max(parameter_column_count, 0));
  const Eigen::Index computed = out.size() - first;
  const Eigen::Index width =
      std::max(computed, static_cast<Eigen::Index>(gq_column_count));
  // Starting from a column of NaN and copying the computed values over its top gives the same
  // filling as the resize in the list version.
  Eigen::MatrixXd column = Eigen::MatrixXd::Constant(
      width, 1, std::numeric_limits<double>::quiet_NaN());
  column.topRows(computed) = out.tail(computed);
  sample_writer(column);
}

}  // namespace util
}  // namespace services
}  // namespace velk
