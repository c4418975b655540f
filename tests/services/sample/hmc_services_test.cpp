// The single-chain Hamiltonian services: each passes its arguments where
// they belong (the output equals a chain assembled by hand from the same
// named settings), and each turns unusable initial values or inverse
// metrics into 78, a failed first step-size search and an exception of the
// chain into 70, with the output the caller expects on each path.

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <services/message_log.hpp>
#include <services/sample/hmc_members.hpp>
#include <services/sample/service_outputs.hpp>
#include <services/util/scripted_model.hpp>
#include <stdexcept>
#include <string>
#include <support/gaussian_model.hpp>
#include <vector>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/io/array_var_context.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/mcmc/adapt_dense_e_nuts.hpp>
#include <velk/mcmc/adapt_dense_e_static_hmc.hpp>
#include <velk/mcmc/adapt_diag_e_nuts.hpp>
#include <velk/mcmc/adapt_diag_e_static_hmc.hpp>
#include <velk/mcmc/adapt_unit_e_nuts.hpp>
#include <velk/mcmc/adapt_unit_e_static_hmc.hpp>
#include <velk/mcmc/dense_e_nuts.hpp>
#include <velk/mcmc/dense_e_static_hmc.hpp>
#include <velk/mcmc/diag_e_nuts.hpp>
#include <velk/mcmc/diag_e_static_hmc.hpp>
#include <velk/mcmc/unit_e_nuts.hpp>
#include <velk/mcmc/unit_e_static_hmc.hpp>
#include <velk/services/util/initialize.hpp>
#include <velk/services/util/make_chain_rng.hpp>
#include <velk/services/util/read_dense_inv_metric.hpp>
#include <velk/services/util/read_diag_inv_metric.hpp>
#include <velk/services/util/run_adaptive_sampler.hpp>
#include <velk/services/util/run_sampler.hpp>

namespace {

using rng_t = boost::random::mixmax;
using velk::model::model_base;
using velk_test::chain_outputs;
using velk_test::hmc_service;
using velk_test::message_log;
using velk_test::metric_kind;
using settings = velk_test::distinct_settings;
using velk_test::timeless;

// Binds a sampler template to the model base class and the engine, so that the table of chains
// below names only the sampler.
template <template <class, class> class S>
using on = S<model_base, rng_t>;

// Two parameters, so a fitting diagonal metric has two entries and a dense one four. Mean and
// scale differ between the coordinates, so that exchanging them would show.
velk_test::gaussian_model target() {
  return velk_test::gaussian_model::independent(Eigen::Vector2d(1, -1),
                                                Eigen::Vector2d(1, 2));
}

// Inverse metrics away from the unit one, so that a metric left out shows.
velk::io::array_var_context diag_metric() {
  return velk::io::array_var_context({"inv_metric"}, {0.5, 3.0}, {{2}});
}
// Symmetric, with determinant 1 * 2 - 0.3 * 0.3 = 1.91, so it is positive definite as the reader
// demands. The entries off the diagonal are not zero, so a dense metric treated as a diagonal one
// would change the draws.
velk::io::array_var_context dense_metric() {
  return velk::io::array_var_context({"inv_metric"}, {1.0, 0.3, 0.3, 2.0},
                                     {{2, 2}});
}

// The contexts are static, so the returned pointers stay valid for the whole run. Both fit models
// of two parameters only; the tests on the three-parameter scripted model build their own. The
// unit kind has nothing to read and gets null.
const velk::io::var_context* metric_for(metric_kind kind) {
  static const velk::io::array_var_context diag = diag_metric();
  static const velk::io::array_var_context dense = dense_metric();
  if (kind == metric_kind::diag) return &diag;
  if (kind == metric_kind::dense) return &dense;
  return nullptr;
}

// A chain put together from the sampler, the setters and the runner with
// each named setting, as the service is meant to.
template <class Sampler, metric_kind kind, bool nuts, bool adaptive,
          bool windows>
void hand_made_chain(model_base& model, const velk::io::var_context* metric,
                     const settings& s, message_log& log, chain_outputs& out) {
  velk::callbacks::interrupt interrupt;
  // One engine serves the initial values, the sampler and the generated quantities in turn. Any
  // draw added, dropped or moved shifts all that follow, so the order of the steps below must stay
  // that of the service.
  rng_t rng = velk::services::util::make_chain_rng(s.seed, s.chain);
  velk::io::empty_var_context init;
  // The flag after the radius asks for the gradient timing, which the services log during
  // initialisation.
  const std::vector<double> q = velk::services::util::initialize<true>(
      model, init, rng, s.init_radius, true, log, out.init[0]);
  Sampler sampler(model, rng);
  // For the unit kind metric is null; choosing at compile time keeps the dereference out of that
  // instantiation altogether.
  if constexpr (kind == metric_kind::diag)
    sampler.set_inv_metric(velk::services::util::read_diag_inv_metric(
        *metric, model.num_params_r(), log));
  if constexpr (kind == metric_kind::dense)
    sampler.set_inv_metric(velk::services::util::read_dense_inv_metric(
        *metric, model.num_params_r(), log));
  // The two families stop a trajectory differently: No-U-Turn samplers take a maximum tree depth,
  // static ones an integration time, which is set together with the step size.
  if constexpr (nuts) {
    sampler.set_nominal_stepsize(s.stepsize);
    sampler.set_stepsize_jitter(s.stepsize_jitter);
    sampler.set_max_depth(s.max_depth);
  } else {
    sampler.set_stepsize_and_int_time(s.stepsize, s.int_time);
    sampler.set_stepsize_jitter(s.stepsize_jitter);
  }
  if constexpr (adaptive) {
    // The point towards which the adaptation draws the log step size is not a setting of its own
    // but follows from the nominal step size: here log(10 * 0.35) = log 3.5, about 1.25.
    sampler.get_stepsize_adaptation().set_mu(std::log(10 * s.stepsize));
    sampler.get_stepsize_adaptation().set_delta(s.delta);
    sampler.get_stepsize_adaptation().set_gamma(s.gamma);
    sampler.get_stepsize_adaptation().set_kappa(s.kappa);
    sampler.get_stepsize_adaptation().set_t0(s.t0);
  }
  // Only samplers that learn a metric have adaptation windows. The buffers and the first window
  // take 6 + 5 + 4 = 15 iterations and so fit into the 30 of the warm-up. The log is passed on
  // because it is compared as well.
  if constexpr (windows)
    sampler.set_window_params(s.num_warmup, s.init_buffer, s.term_buffer,
                              s.window, log);
  if constexpr (adaptive) {
    // Static services have no output for the adapted metric, so for them the record goes to a
    // plain structured_writer and out.metric stays empty, as the comparison expects.
    velk::callbacks::structured_writer discard;
    velk::callbacks::structured_writer& metric_writer =
        nuts ? static_cast<velk::callbacks::structured_writer&>(out.metric[0])
             : discard;
    // A fatal assertion returns from this function only, which must therefore return void; the
    // caller goes on to its comparisons. The result is false when the first step-size search
    // fails.
    ASSERT_TRUE(velk::services::util::run_adaptive_sampler(
        sampler, model, q, s.num_warmup, s.num_samples, s.thin, s.refresh,
        s.save_warmup, rng, interrupt, log, out.sample[0], out.diagnostic[0],
        metric_writer, 1, 1));
  } else {
    velk::services::util::run_sampler(sampler, model, q, s.num_warmup,
                                      s.num_samples, s.thin, s.refresh,
                                      s.save_warmup, rng, interrupt, log,
                                      out.sample[0], out.diagnostic[0], 1, 1);
  }
}

using hand_made =
    std::function<void(model_base&, const velk::io::var_context*,
                       const settings&, message_log&, chain_outputs&)>;

// Keyed by service name. The three flags of each entry are nuts, adaptive and windows; windows is
// set just for the adaptive diagonal and dense members, since a unit metric is not learned.
const std::map<std::string, hand_made>& hand_made_chains() {
  using K = metric_kind;
  static const std::map<std::string, hand_made> chains = {
      {"hmc_nuts_unit_e", hand_made_chain<on<velk::mcmc::unit_e_nuts>, K::unit,
                                          true, false, false>},
      {"hmc_nuts_diag_e", hand_made_chain<on<velk::mcmc::diag_e_nuts>, K::diag,
                                          true, false, false>},
      {"hmc_nuts_dense_e", hand_made_chain<on<velk::mcmc::dense_e_nuts>,
                                           K::dense, true, false, false>},
      {"hmc_nuts_unit_e_adapt",
       hand_made_chain<on<velk::mcmc::adapt_unit_e_nuts>, K::unit, true, true,
                       false>},
      {"hmc_nuts_diag_e_adapt",
       hand_made_chain<on<velk::mcmc::adapt_diag_e_nuts>, K::diag, true, true,
                       true>},
      {"hmc_nuts_dense_e_adapt",
       hand_made_chain<on<velk::mcmc::adapt_dense_e_nuts>, K::dense, true, true,
                       true>},
      {"hmc_static_unit_e", hand_made_chain<on<velk::mcmc::unit_e_static_hmc>,
                                            K::unit, false, false, false>},
      {"hmc_static_diag_e", hand_made_chain<on<velk::mcmc::diag_e_static_hmc>,
                                            K::diag, false, false, false>},
      {"hmc_static_dense_e", hand_made_chain<on<velk::mcmc::dense_e_static_hmc>,
                                             K::dense, false, false, false>},
      {"hmc_static_unit_e_adapt",
       hand_made_chain<on<velk::mcmc::adapt_unit_e_static_hmc>, K::unit, false,
                       true, false>},
      {"hmc_static_diag_e_adapt",
       hand_made_chain<on<velk::mcmc::adapt_diag_e_static_hmc>, K::diag, false,
                       true, true>},
      {"hmc_static_dense_e_adapt",
       hand_made_chain<on<velk::mcmc::adapt_dense_e_static_hmc>, K::dense,
                       false, true, true>},
  };
  return chains;
}

// A swapped pair of arguments changes the draws, the adaptation or the
// log, so every member must reproduce its hand-made chain line for line.
TEST(hmc_services, every_setting_reaches_its_place) {
  // Both runs of a member start from the same model, settings and metric, so that any difference
  // in their output comes from how the service passes its arguments on.
  for (const hmc_service& member : velk_test::hmc_services()) {
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    velk::io::empty_var_context init;
    const velk::io::var_context* metric = metric_for(member.metric);
    const settings s;

    message_log service_log, hand_log;
    std::string service_metric, hand_metric;
    chain_outputs service_out(1), hand_out(1);
    EXPECT_EQ(0, velk_test::run_one_chain(member, model, init, metric, s,
                                          service_log, service_out));
    // A service without an entry in the table makes at() throw, so a newly added one cannot go
    // unnoticed.
    hand_made_chains().at(member.name)(model, metric, s, hand_log, hand_out);

    EXPECT_EQ(timeless(hand_out.init_text(0)),
              timeless(service_out.init_text(0)));
    EXPECT_EQ(timeless(hand_out.sample_text(0)),
              timeless(service_out.sample_text(0)));
    EXPECT_EQ(timeless(hand_out.diagnostic_text(0)),
              timeless(service_out.diagnostic_text(0)));
    // Settings that leave the draws alone, such as the refresh interval, can show here, in the
    // progress messages.
    EXPECT_EQ(timeless(hand_log.messages), timeless(service_log.messages));
    EXPECT_EQ(hand_out.metric_text(0), service_out.metric_text(0));
    // One adapted-metric record from the adaptive No-U-Turn members only.
    EXPECT_EQ(
        member.adaptive && member.nuts,
        service_out.metric_text(0).find("\"stepsize\"") != std::string::npos);
    // Draws were made: 17 sampling iterations thinned by 2 is 9 rows.
    std::size_t rows = 0;
    // The header is recognised by the l of lp__; a draw row starts with a number.
    for (const std::string& line :
         velk_test::split_lines(service_out.sample_text(0)))
      if (!line.empty() && line[0] != '#' && line[0] != 'l') ++rows;
    // Iterations 1, 3, ..., 17 are kept. The 30 warm-up iterations add no rows because save_warmup
    // is false.
    EXPECT_EQ(9u, rows);
  }
}

// All of x given, outside the region where the model can be evaluated:
// one attempt, and initialisation fails.
TEST(hmc_services, unusable_initial_values_are_78_with_nothing_written) {
  for (const hmc_service& member : velk_test::hmc_services()) {
    SCOPED_TRACE(member.name);
    // The start (0.5, 0) is beyond the limit 0.0 given to this model, while the metric passed
    // below is a good one, so the failure can only come from the initial values.
    velk_test::gaussian_model model(Eigen::Vector2d(0, 0),
                                    Eigen::Matrix2d::Identity(), 0, 0.0);
    velk::io::array_var_context init({"x"}, {0.5, 0.0}, {{2}});
    message_log log;
    chain_outputs out(1);
    EXPECT_EQ(78, velk_test::run_one_chain(member, model, init,
                                           metric_for(member.metric),
                                           settings(), log, out));
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ("error: Initialization failed.", log.messages.back());
    // All three outputs stay empty, headers included: nothing may be written before initialisation
    // has succeeded.
    EXPECT_EQ("", out.sample_text(0));
    EXPECT_EQ("", out.diagnostic_text(0));
    EXPECT_EQ("", out.metric_text(0));
  }
}

// The metric is read after initialisation, whose gradient timing is
// already logged; the reader's and checker's lines precede the service's
// one error line with the exception's message.
TEST(hmc_services, unusable_inverse_metric_is_78_after_initialisation) {
  // The members whose metric is of this kind are run with the context and must end their log with
  // exactly last_lines, in that order.
  struct metric_case {
    const char* name;
    metric_kind kind;
    velk::io::array_var_context context;
    std::vector<std::string> last_lines;
  };
  const std::string not_pd =
      "error: Inverse Euclidean metric not positive definite.";
  std::vector<metric_case> cases;
  cases.push_back(
      {"diag with a zero",
       metric_kind::diag,
       velk::io::array_var_context({"inv_metric"}, {1.0, 0.0}, {{2}}),
       {not_pd, "error: Initialization failure"}});
  // Infinity is greater than zero, so a check for positive entries alone would let it through; the
  // entries must be finite too.
  cases.push_back(
      {"diag with infinity",
       metric_kind::diag,
       velk::io::array_var_context({"inv_metric"}, {1.0, INFINITY}, {{2}}),
       {not_pd, "error: Initialization failure"}});
  // Symmetric with a positive diagonal, yet its determinant is 1 * 1 - 2 * 2 = -3 and its
  // eigenvalues are 3 and -1. Only a test of the whole matrix finds this.
  cases.push_back({"dense not positive definite",
                   metric_kind::dense,
                   velk::io::array_var_context({"inv_metric"},
                                               {1.0, 2.0, 2.0, 1.0}, {{2, 2}}),
                   {not_pd, "error: Initialization failure"}});
  for (const hmc_service& member : velk_test::hmc_services()) {
    for (const metric_case& c : cases) {
      // Unit members match none of the cases and are passed over.
      if (member.metric != c.kind) continue;
      SCOPED_TRACE(std::string(member.name) + ": " + c.name);
      velk_test::gaussian_model model = target();
      velk::io::empty_var_context init;
      message_log log;
      chain_outputs out(1);
      EXPECT_EQ(78, velk_test::run_one_chain(member, model, init, &c.context,
                                             settings(), log, out));
      // Guards the iterator arithmetic below, which needs two messages to step back over.
      ASSERT_GE(log.messages.size(), 2u);
      EXPECT_EQ(c.last_lines, std::vector<std::string>(log.messages.end() - 2,
                                                       log.messages.end()));
      // With four messages, the timing line at index 1 cannot be one of the two error lines just
      // compared; it was logged before them.
      ASSERT_GE(log.messages.size(), 4u);
      EXPECT_EQ(0u, log.messages[1].find("info: Gradient evaluation took"));
      // The metric is refused before the sampler runs, so there is no header either.
      EXPECT_EQ("", out.sample_text(0));
    }
  }
}

// A metric of the wrong length is refused by the reader, with the
// context's own reason.
TEST(hmc_services, inverse_metric_of_the_wrong_size_is_78) {
  for (const hmc_service& member : velk_test::hmc_services()) {
    // A unit metric is never read, so it has no size to get wrong.
    if (member.metric == metric_kind::unit) continue;
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    velk::io::empty_var_context init;
    // The model has two parameters, so three entries are one too many for the diagonal and a 1 by
    // 1 matrix is too small for the dense case.
    velk::io::array_var_context metric =
        member.metric == metric_kind::diag
            ? velk::io::array_var_context({"inv_metric"}, {1.0, 1.0, 1.0},
                                          {{3}})
            : velk::io::array_var_context({"inv_metric"}, {1.0}, {{1, 1}});
    message_log log;
    chain_outputs out(1);
    EXPECT_EQ(78, velk_test::run_one_chain(member, model, init, &metric,
                                           settings(), log, out));
    EXPECT_EQ("error: Initialization failure", log.messages.back());
    // The diagonal and the dense reader word their message differently.
    const std::string reader_line =
        member.metric == metric_kind::diag
            ? "error: Cannot get inverse Euclidean metric from input file."
            : "error: Cannot get inverse metric from input file.";
    // Searched for in the whole log, since the context's own reason is logged as well and the test
    // does not fix the place of either.
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), reader_line),
              log.messages.end());
    EXPECT_EQ("", out.sample_text(0));
  }
}

// A flat density keeps every step acceptable, so the first search of an
// adaptive chain doubles past any bound. The chain produced nothing, so
// the service reports a failure rather than success.
TEST(hmc_services, failed_first_step_size_search_is_70_with_nothing_written) {
  for (const hmc_service& member : velk_test::hmc_services()) {
    // Without adaptation the step size is used as given and there is no search that could fail.
    if (!member.adaptive) continue;
    SCOPED_TRACE(member.name);
    velk_test::scripted_model model;
    model.lp = [](const velk_test::scripted_model::values&, bool, bool) {
      return 0.0;
    };
    // A zero gradient leaves the momentum as it is, and the density is the same everywhere. The
    // energy is thus unchanged after a step of any length, and no step is ever too long.
    model.grad = [](const velk_test::scripted_model::values& x) {
      return velk_test::scripted_model::values(x.size(), 0.0);
    };
    // The scripted model has three parameters. Unit members are handed the dense context as well,
    // which must not keep them from reaching the search.
    velk::io::array_var_context metric =
        member.metric == metric_kind::diag
            ? velk::io::array_var_context({"inv_metric"}, {1.0, 1.0, 1.0},
                                          {{3}})
            : velk::io::array_var_context(
                  {"inv_metric"}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {{3, 3}});
    velk::io::empty_var_context init;
    message_log log;
    chain_outputs out(1);
    EXPECT_EQ(70, velk_test::run_one_chain(member, model, init, &metric,
                                           settings(), log, out));
    ASSERT_GE(log.messages.size(), 2u);
    // The extra parentheses are needed: braces do not shield the comma between the two strings
    // from the preprocessor, which would otherwise see a third macro argument.
    EXPECT_EQ(
        (std::vector<std::string>{
            "error: Exception initializing step size.",
            "error: Posterior is improper. Please check your model."}),
        std::vector<std::string>(log.messages.end() - 2, log.messages.end()));
    // The search comes before the headers are written, so this path leaves no output at all,
    // unlike an exception later in the chain.
    EXPECT_EQ("", out.sample_text(0));
    EXPECT_EQ("", out.diagnostic_text(0));
    EXPECT_EQ("", out.metric_text(0));
  }
}

// An exception that is not a rejection ends the chain: 70, its message as
// the one error line, the rows written before it kept.
TEST(hmc_services, exception_in_the_chain_is_70_and_keeps_earlier_rows) {
  for (const hmc_service& member : velk_test::hmc_services()) {
    SCOPED_TRACE(member.name);
    velk_test::scripted_model model;
    // Starts again at zero for each member, and includes the evaluations made by initialisation
    // and by the step-size search.
    int gradients = 0;
    model.before_var = [&gradients](const velk_test::scripted_model::values&) {
      // A std::domain_error would count as a rejected point and the chain could go on; a
      // std::runtime_error has to end it.
      if (++gradients > 400) throw std::runtime_error("model: out of memory");
    };
    velk::io::array_var_context metric =
        member.metric == metric_kind::diag
            ? velk::io::array_var_context({"inv_metric"}, {1.0, 1.0, 1.0},
                                          {{3}})
            : velk::io::array_var_context(
                  {"inv_metric"}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {{3, 3}});
    velk::io::empty_var_context init;
    message_log log;
    chain_outputs out(1);
    settings s;
    // Each iteration takes at least one gradient, so 300 + 300 iterations need more than the 400
    // allowed and no member can finish before the model throws.
    s.num_warmup = 300;
    s.num_samples = 300;
    // The limit may be reached while still in warm-up; with warm-up rows saved, there are earlier
    // rows to be kept in that case too.
    s.save_warmup = true;
    EXPECT_EQ(70, velk_test::run_one_chain(member, model, init, &metric, s, log,
                                           out));
    EXPECT_EQ("error: model: out of memory", log.messages.back());
    const std::vector<std::string> lines =
        velk_test::split_lines(out.sample_text(0));
    // The header and at least one line after it, written before the exception.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(0u, lines[0].find("lp__,accept_stat__,"));
    // The timing lines close a completed run, so a chain that was cut short must not have them.
    EXPECT_EQ(std::string::npos, out.sample_text(0).find("Elapsed Time"));
  }
}

// Without a metric context the static diagonal and dense services run
// exactly as with a unit "inv_metric" of the model's size.
TEST(hmc_services, static_services_without_a_metric_use_the_unit_one) {
  // The same settings serve both runs of a member, so the metric argument is the only thing that
  // differs.
  const settings s;
  const velk::io::array_var_context unit_diag({"inv_metric"}, {1.0, 1.0},
                                              {{2}});
  const velk::io::array_var_context unit_dense({"inv_metric"},
                                               {1.0, 0.0, 0.0, 1.0}, {{2, 2}});
  velk::io::empty_var_context init;
  for (const hmc_service& member : velk_test::hmc_services()) {
    // Leaves the static diagonal and dense members, adaptive or not: the ones that read a metric
    // and must also accept none.
    if (member.nuts || member.metric == metric_kind::unit) continue;
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    const velk::io::var_context& unit =
        member.metric == metric_kind::dense
            ? static_cast<const velk::io::var_context&>(unit_dense)
            : unit_diag;
    message_log with_log, without_log;
    chain_outputs with_out(1), without_out(1);
    EXPECT_EQ(0, velk_test::run_one_chain(member, model, init, &unit, s,
                                          with_log, with_out));
    // A null metric asks for the default, which the service has to size from the model: two
    // entries here, or a 2 by 2 identity matrix.
    EXPECT_EQ(0, velk_test::run_one_chain(member, model, init, nullptr, s,
                                          without_log, without_out));
    EXPECT_EQ(timeless(with_out.sample_text(0)),
              timeless(without_out.sample_text(0)));
    // The log has to match too, so falling back to the unit metric may not add a message of its
    // own.
    EXPECT_EQ(timeless(with_log.messages), timeless(without_log.messages));
  }
}

}  // namespace
