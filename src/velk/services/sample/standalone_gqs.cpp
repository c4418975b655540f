
/*
 * Recomputes generated quantities from stored draws: each row of constrained values is mapped to
 * the unconstrained scale and handed to a gq_writer, which runs the model and writes the result.
 * The single-set function checks its input, writes the header and loops over the rows itself. The
 * multi-set function first prepares a writer and an engine for each set, then runs the sets as
 * tasks that share the model, the callbacks and one stop flag. A refused draw or an exception
 * while rows are processed is logged and turned into a return code.
 */
#include <atomic>
#include <boost/random/mixmax.hpp>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>
#include <velk/services/error_codes.hpp>
#include <velk/services/sample/standalone_gqs.hpp>
#include <velk/services/util/gq_writer.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/services/util/run_one_at_a_time.hpp>

namespace velk {
namespace services {

namespace {

// The difference in length between the lists is the number of generated quantities: 5 names in all
// against 3 in params means 2.
struct output_names {
  std::vector<std::string> params;  // constrained parameter values
  std::vector<std::string> all;     // the same, then the generated quantities
};

output_names names_of(const model::model_base& model) {
  output_names names;
  // Only the last flag differs between the two calls, so the second list can be longer only by the
  // generated quantities.
  model.constrained_param_names(names.params, false, false);
  model.constrained_param_names(names.all, false, true);
  return names;
}

void log_no_quantities(callbacks::logger& logger) {
  logger.error("Model doesn't generate any quantities of interest.");
}

void log_empty_draws(callbacks::logger& logger) {
  logger.error("Empty set of draws from fitted model.");
}

// The first part of the column-count message; the caller ends it.
std::stringstream wrong_columns(std::size_t expected, Eigen::Index found) {
  std::stringstream msg;
  msg << "Wrong number of parameter values in draws from fitted model.  "
      << "Expecting " << expected << " columns, "
      << "found " << found << " columns";
  return msg;
}

// The model's own text, if any, then the reason a draw was refused.
void log_unconstrain_failure(const std::stringstream& model_text,
                             const std::exception& e,
                             callbacks::logger& logger) {
  if (!model_text.str().empty()) logger.error(model_text);
  logger.error(e.what());
}

}  // namespace

int standalone_generate(model::model_base& model, const Eigen::MatrixXd& draws,
                        unsigned int seed, callbacks::interrupt& interrupt,
                        callbacks::logger& logger,
                        callbacks::writer& sample_writer) {
  // size() is rows times columns, so a matrix with rows but no columns is refused here too.
  if (draws.size() == 0) {
    log_empty_draws(logger);
    return error_codes::DATAERR;
  }
  const output_names names = names_of(model);
  // This comes before the column check, so a model without generated quantities gives CONFIG
  // whatever the width of the matrix.
  if (names.all.size() <= names.params.size()) {
    log_no_quantities(logger);
    return error_codes::CONFIG;
  }
  if (static_cast<std::size_t>(draws.cols()) != names.params.size()) {
    std::stringstream msg = wrong_columns(names.params.size(), draws.cols());
    msg << ".";
    logger.error(msg);
    return error_codes::DATAERR;
  }
  util::gq_writer writer(sample_writer, logger,
                         static_cast<int>(names.params.size()));
  // The header waits until the checks above have passed, so refused input leaves sample_writer
  // without output.
  writer.write_gq_names(model);
  // Chain number 1 matches the first set of the multi-chain function, which seeds set i with i +
  // 1.
  boost::random::mixmax rng = util::make_chain_rng(seed, 1);

  std::stringstream model_text;
  std::vector<double> constrained(static_cast<std::size_t>(draws.cols()));
  std::vector<double> unconstrained;
  try {
    for (Eigen::Index r = 0; r < draws.rows(); ++r) {
      // The row is copied value by value into a buffer reused for each draw, because this overload
      // of unconstrain_array works on std::vector.
      for (Eigen::Index c = 0; c < draws.cols(); ++c)
        constrained[static_cast<std::size_t>(c)] = draws(r, c);
      // The inner handler separates a draw the model refuses (DATAERR) from a failure in the
      // interrupt or the writer, which reaches the outer handler and gives SOFTWARE.
      try {
        model.unconstrain_array(constrained, unconstrained, &model_text);
      } catch (const std::exception& e) {
        log_unconstrain_failure(model_text, e, logger);
        return error_codes::DATAERR;
      }
      // Called before the row is written, so an exception from the interrupt leaves the current
      // draw without a row.
      interrupt();
      writer.write_gq_values(model, rng, unconstrained);
    }
  } catch (const std::exception& e) {
    logger.error(e.what());
    return error_codes::SOFTWARE;
  }
  return error_codes::OK;
}

namespace internal {

int standalone_generate_chains(model::model_base& model, int num_chains,
                               const std::vector<Eigen::MatrixXd>& draws,
                               unsigned int seed,
                               callbacks::interrupt& interrupt,
                               callbacks::logger& logger,
                               const std::vector<callbacks::writer*>& writers) {
  // A single chain takes the list-of-values path of the writer, so its rows differ in format from
  // the matrix path below. The public template has already checked that element 0 exists.
  if (num_chains == 1)
    return standalone_generate(model, draws[0], seed, interrupt, logger,
                               *writers[0]);
  const output_names names = names_of(model);
  if (names.all.size() <= names.params.size()) {
    log_no_quantities(logger);
    return error_codes::CONFIG;
  }
  const std::size_t n = static_cast<std::size_t>(num_chains);
  std::vector<util::gq_writer> gq_writers;
  std::vector<boost::random::mixmax> rngs;
  gq_writers.reserve(n);
  rngs.reserve(n);
  // Checks and headers alternate by chain: if set 2 is refused, the headers of sets 0 and 1 have
  // already been written, but no rows.
  for (std::size_t i = 0; i < n; ++i) {
    if (draws[i].size() == 0) {
      log_empty_draws(logger);
      return error_codes::DATAERR;
    }
    if (static_cast<std::size_t>(draws[i].cols()) != names.params.size()) {
      std::stringstream msg =
          wrong_columns(names.params.size(), draws[i].cols());
      msg << " in draws from chain " << i << ".";
      logger.error(msg);
      return error_codes::DATAERR;
    }
    gq_writers.emplace_back(*writers[i], logger,
                            static_cast<int>(names.params.size()));
    // Index i is the element just added, since each earlier pass appended exactly one.
    gq_writers[i].write_gq_names(model);
    // Each chain owns an engine, so its random numbers do not depend on the order in which the
    // tasks run.
    rngs.push_back(
        util::make_chain_rng(seed, static_cast<unsigned int>(i + 1)));
  }

  // Set by the chain that meets an unusable draw; every chain checks it
  // before each draw, so with one thread the later chains write no rows.
  std::atomic<bool> unusable_draw(false);
  try {
    // Each task uses only element i of the draws, writers and engines, and these vectors no longer
    // change size, so the references captured here stay valid.
    util::run_one_at_a_time(n, [&](std::size_t i) {
      const Eigen::MatrixXd& chain_draws = draws[i];
      std::stringstream model_text;
      Eigen::VectorXd constrained;
      Eigen::VectorXd unconstrained;
      for (Eigen::Index r = 0; r < chain_draws.rows() && !unusable_draw; ++r) {
        // Eigen gives a row expression; it is transposed into the column vector that this overload
        // takes.
        constrained = chain_draws.row(r).transpose();
        try {
          model.unconstrain_array(constrained, unconstrained, &model_text);
        } catch (const std::domain_error& e) {
          log_unconstrain_failure(model_text, e, logger);
          // The return leaves only this task, so the flag also carries the outcome to the final
          // return code.
          unusable_draw = true;
          return;
        }
        interrupt();
        gq_writers[i].write_gq_values(model, rngs[i], unconstrained);
      }
    });
  } catch (const std::exception& e) {
    logger.error(e.what());
    return error_codes::SOFTWARE;
  }
  return unusable_draw ? error_codes::DATAERR : error_codes::OK;
}

}  // namespace internal
}  // namespace services
}  // namespace velk
