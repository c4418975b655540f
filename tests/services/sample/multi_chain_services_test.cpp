// The multi-chain No-U-Turn services: one chain is the single-chain
// service; several chains are set up in order before any runs, each with
// its own engine stream, metric and writers; a failure while setting up is
// 78 before any draw; a chain that fails while running is 70 and the
// other chains still complete.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <services/message_log.hpp>
#include <services/sample/hmc_members.hpp>
#include <services/sample/service_outputs.hpp>
#include <stdexcept>
#include <string>
#include <support/gaussian_model.hpp>
#include <thread>
#include <vector>
#include <velk/io/array_var_context.hpp>
#include <velk/io/empty_var_context.hpp>

namespace {

using velk::model::model_base;
using velk_test::chain_outputs;
using velk_test::message_log;
using velk_test::metric_kind;
using settings = velk_test::distinct_settings;
using velk_test::timeless;
using contexts = std::vector<std::shared_ptr<velk::io::var_context>>;

// The services that run several chains: the No-U-Turn ones.
std::vector<velk_test::hmc_service> multi_members() {
  std::vector<velk_test::hmc_service> members;
  for (const velk_test::hmc_service& service : velk_test::hmc_services())
    if (service.nuts) members.push_back(service);
  return members;
}

class multi_chain_services : public ::testing::Test {
 protected:
  void SetUp() override { velk_test::one_thread(); }

  static velk_test::gaussian_model target() {
    return velk_test::gaussian_model::independent(Eigen::Vector2d(1, -1),
                                                  Eigen::Vector2d(1, 2));
  }

  static contexts empty_inits(std::size_t n) {
    contexts c;
    for (std::size_t i = 0; i < n; ++i)
      c.push_back(std::make_shared<velk::io::empty_var_context>());
    return c;
  }

  static std::shared_ptr<velk::io::var_context> metric_of(metric_kind kind,
                                                          double scale) {
    if (kind == metric_kind::diag)
      return std::make_shared<velk::io::array_var_context>(
          std::vector<std::string>{"inv_metric"},
          std::vector<double>{0.5 * scale, 3.0 * scale},
          std::vector<std::vector<std::size_t>>{{2}});
    return std::make_shared<velk::io::array_var_context>(
        std::vector<std::string>{"inv_metric"},
        std::vector<double>{1.0 * scale, 0.3 * scale, 0.3 * scale, 2.0 * scale},
        std::vector<std::vector<std::size_t>>{{2, 2}});
  }

  static contexts metrics(metric_kind kind, std::size_t n) {
    contexts c;
    if (kind == metric_kind::unit) return c;
    for (std::size_t i = 0; i < n; ++i) c.push_back(metric_of(kind, 1.0));
    return c;
  }

  static std::size_t first_index_of(const std::vector<std::string>& lines,
                                    const std::string& part) {
    for (std::size_t k = 0; k < lines.size(); ++k)
      if (lines[k].find(part) != std::string::npos) return k;
    return lines.size();
  }

  static std::size_t count_of(const std::vector<std::string>& lines,
                              const std::string& part) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
          return l.find(part) != std::string::npos;
        }));
  }

  velk::callbacks::interrupt interrupt;
};

TEST_F(multi_chain_services, no_chain_does_nothing) {
  for (const velk_test::hmc_service& member : multi_members()) {
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    const contexts init, metric;
    message_log log;
    chain_outputs out(0);
    EXPECT_EQ(0, velk_test::run_chains(member, model, 0, init, &metric,
                                       settings(), interrupt, log, out));
    EXPECT_TRUE(log.messages.empty());
  }
}

// The single-chain service with chain id first_chain_id, line for line.
TEST_F(multi_chain_services, one_chain_is_the_single_chain_service) {
  for (const velk_test::hmc_service& member : multi_members()) {
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    const settings s;
    const contexts init = empty_inits(1), metric = metrics(member.metric, 1);
    message_log multi_log, single_log;
    chain_outputs multi_out(1), single_out(1);
    EXPECT_EQ(0, velk_test::run_chains(member, model, 1, init, &metric, s,
                                       interrupt, multi_log, multi_out));
    EXPECT_EQ(
        0, velk_test::run_one_chain(member, model, *init[0],
                                    metric.empty() ? nullptr : metric[0].get(),
                                    s, single_log, single_out));
    EXPECT_EQ(timeless(single_out.init_text(0)),
              timeless(multi_out.init_text(0)));
    EXPECT_EQ(timeless(single_out.sample_text(0)),
              timeless(multi_out.sample_text(0)));
    EXPECT_EQ(timeless(single_out.diagnostic_text(0)),
              timeless(multi_out.diagnostic_text(0)));
    EXPECT_EQ(single_out.metric_text(0), multi_out.metric_text(0));
    EXPECT_EQ(timeless(single_log.messages), timeless(multi_log.messages));
  }
}

// Chain i of a run with first id 1 is the single-chain run with chain id
// 1 + i; every chain is initialised before the first iteration of any, and
// progress lines name the chain.
TEST_F(multi_chain_services, chains_are_single_chains_with_their_own_ids) {
  for (const velk_test::hmc_service& member : multi_members()) {
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    settings s;
    s.chain = 1;
    const std::size_t n = 4;
    const contexts init = empty_inits(n), metric = metrics(member.metric, n);
    message_log log;
    chain_outputs out(n);
    EXPECT_EQ(0, velk_test::run_chains(member, model, n, init, &metric, s,
                                       interrupt, log, out));
    for (std::size_t i = 0; i < n; ++i) {
      SCOPED_TRACE("chain " + std::to_string(i));
      settings single = s;
      single.chain = 1 + static_cast<unsigned int>(i);
      message_log single_log;
      chain_outputs single_out(1);
      EXPECT_EQ(0, velk_test::run_one_chain(
                       member, model, *init[i],
                       metric.empty() ? nullptr : metric[i].get(), single,
                       single_log, single_out));
      EXPECT_EQ(timeless(single_out.sample_text(0)),
                timeless(out.sample_text(i)));
      EXPECT_EQ(timeless(single_out.diagnostic_text(0)),
                timeless(out.diagnostic_text(i)));
      EXPECT_EQ(single_out.init_text(0), out.init_text(i));
      EXPECT_EQ(std::string::npos,
                out.sample_text(i).find("Chain ["));  // the log's alone
      const std::string prefix = "Chain [" + std::to_string(1 + i) + "] ";
      EXPECT_EQ(count_of(single_log.messages, "Iteration:"),
                count_of(log.messages, prefix + "Iteration:"));
    }
    EXPECT_EQ(n, count_of(log.messages, "Gradient evaluation took"));
    EXPECT_LT(
        first_index_of(log.messages, "Adjust your expectations") + 3 * (n - 1),
        first_index_of(log.messages, "Iteration:") + 1);
    std::size_t last_timing = 0;
    for (std::size_t k = 0; k < log.messages.size(); ++k)
      if (log.messages[k].find("Gradient evaluation took") != std::string::npos)
        last_timing = k;
    EXPECT_LT(last_timing, first_index_of(log.messages, "Iteration:"));
  }
}

// The second of three metrics is unusable: the first two chains are
// initialised, the reader's lines and one error line follow, the third
// chain is never initialised and nobody draws.
TEST_F(multi_chain_services,
       unusable_metric_of_one_chain_is_78_before_any_draw) {
  for (const velk_test::hmc_service& member : multi_members()) {
    if (member.metric == metric_kind::unit) continue;
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    const std::size_t n = 3;
    const contexts init = empty_inits(n);
    contexts metric = metrics(member.metric, n);
    metric[1] = metric_of(member.metric, -1.0);
    message_log log;
    chain_outputs out(n);
    EXPECT_EQ(78, velk_test::run_chains(member, model, n, init, &metric,
                                        settings(), interrupt, log, out));
    EXPECT_EQ(2u, count_of(log.messages, "Gradient evaluation took"));
    EXPECT_EQ(
        (std::vector<std::string>{
            "error: Inverse Euclidean metric not positive definite.",
            "error: Initialization failure"}),
        std::vector<std::string>(log.messages.end() - 2, log.messages.end()));
    EXPECT_EQ("", out.init_text(2));
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ("", out.sample_text(i));
  }
}

// The interrupt throws during the middle chain's third iteration: that
// chain ends where it failed, with one error line, and the chains on
// either side of it run to the end.
TEST_F(multi_chain_services, failing_chain_is_70_and_the_others_complete) {
  struct throwing_interrupt : velk::callbacks::interrupt {
    int calls = 0;
    int at = 0;
    void operator()() override {
      if (++calls == at) throw std::runtime_error("stopped by the user");
    }
  };
  for (const velk_test::hmc_service& member : multi_members()) {
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    const settings s;
    const std::size_t n = 3;
    const contexts init = empty_inits(n), metric = metrics(member.metric, n);
    throwing_interrupt stop;
    stop.at = s.num_warmup + s.num_samples + 3;
    message_log log;
    chain_outputs out(n);
    EXPECT_EQ(70, velk_test::run_chains(member, model, n, init, &metric, s,
                                        stop, log, out));
    EXPECT_EQ(1u, count_of(log.messages, "error: "));
    EXPECT_EQ(1u, count_of(log.messages, "error: stopped by the user"));
    EXPECT_NE(std::string::npos, out.sample_text(0).find("Elapsed Time"));
    EXPECT_NE(std::string::npos, out.sample_text(0).find("lp__"));
    EXPECT_EQ(std::string::npos, out.sample_text(1).find("Elapsed Time"));
    EXPECT_NE(std::string::npos, out.sample_text(2).find("Elapsed Time"));
    // Chains 0 and 2 poll once per iteration; chain 1 stops at its third.
    EXPECT_EQ(2 * (s.num_warmup + s.num_samples) + 3, stop.calls);
  }
}

// A metric of tiny variances makes every trial step acceptable, so the
// middle chain's first step-size search fails; that chain writes nothing
// and the run is a failure, while its neighbours complete.
TEST_F(multi_chain_services, failed_step_size_search_of_one_chain_is_70) {
  for (const velk_test::hmc_service& member : multi_members()) {
    if (member.metric == metric_kind::unit ||
        std::string(member.name).find("adapt") == std::string::npos)
      continue;
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    const std::size_t n = 3;
    const contexts init = empty_inits(n);
    contexts metric = metrics(member.metric, n);
    metric[1] = metric_of(member.metric, 1e-30);
    message_log log;
    chain_outputs out(n);
    EXPECT_EQ(70, velk_test::run_chains(member, model, n, init, &metric,
                                        settings(), interrupt, log, out));
    EXPECT_EQ(
        1u, count_of(log.messages, "error: Exception initializing step size."));
    EXPECT_NE(std::string::npos, out.sample_text(0).find("Elapsed Time"));
    EXPECT_EQ("", out.sample_text(1));
    EXPECT_NE(std::string::npos, out.sample_text(2).find("Elapsed Time"));
  }
}

// The overloads without metric contexts run every chain from a unit
// inverse metric of the model's size.
TEST_F(multi_chain_services, without_metric_contexts_every_chain_starts_unit) {
  for (const velk_test::hmc_service& member : multi_members()) {
    if (member.metric == metric_kind::unit) continue;
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    const std::size_t n = 3;
    const contexts init = empty_inits(n);
    contexts unit;
    for (std::size_t i = 0; i < n; ++i)
      unit.push_back(std::make_shared<velk::io::array_var_context>(
          member.metric == metric_kind::diag
              ? velk::io::array_var_context({"inv_metric"}, {1.0, 1.0}, {{2}})
              : velk::io::array_var_context({"inv_metric"},
                                            {1.0, 0.0, 0.0, 1.0}, {{2, 2}})));
    message_log with_log, without_log;
    chain_outputs with_out(n), without_out(n);
    EXPECT_EQ(0,
              velk_test::run_chains(member, model, n, init, &unit, settings(),
                                    interrupt, with_log, with_out));
    EXPECT_EQ(0,
              velk_test::run_chains(member, model, n, init, nullptr, settings(),
                                    interrupt, without_log, without_out));
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_EQ(timeless(with_out.sample_text(i)),
                timeless(without_out.sample_text(i)));
    EXPECT_EQ(timeless(with_log.messages), timeless(without_log.messages));
  }
}

// The schedule's warning about a short warm-up comes once per chain, while
// the chains are set up.
TEST_F(multi_chain_services, window_warning_is_logged_once_per_chain) {
  for (const velk_test::hmc_service& member : multi_members()) {
    if (member.metric == metric_kind::unit ||
        std::string(member.name).find("adapt") == std::string::npos)
      continue;
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    settings s;
    s.num_warmup = 10;
    const std::size_t n = 3;
    const contexts init = empty_inits(n), metric = metrics(member.metric, n);
    message_log log;
    chain_outputs out(n);
    EXPECT_EQ(0, velk_test::run_chains(member, model, n, init, &metric, s,
                                       interrupt, log, out));
    EXPECT_EQ(n, count_of(log.messages, "performed for num_warmup < 20"));
    std::size_t last_warning = 0;
    for (std::size_t k = 0; k < log.messages.size(); ++k)
      if (log.messages[k].find("num_warmup < 20") != std::string::npos)
        last_warning = k;
    EXPECT_LT(last_warning, first_index_of(log.messages, "Iteration:"));
  }
}

// Vectors shorter than the number of chains are refused before anything
// is done, instead of being read past their end.
TEST_F(multi_chain_services, too_few_per_chain_objects_are_refused) {
  for (const velk_test::hmc_service& member : multi_members()) {
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = target();
    const contexts init = empty_inits(3), metric = metrics(member.metric, 3);
    message_log log;
    chain_outputs out(2);
    try {
      velk_test::run_chains(member, model, 3, init, &metric, settings(),
                            interrupt, log, out);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ("2 init writers given for 3 chains", e.what());
    }
    EXPECT_TRUE(log.messages.empty());
    contexts with_gap = empty_inits(2);
    with_gap.push_back(nullptr);
    chain_outputs out3(3);
    try {
      velk_test::run_chains(member, model, 3, with_gap, &metric, settings(),
                            interrupt, log, out3);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ("initial-value contexts: none for chain 2", e.what());
    }
  }
}

// Without the driver's cap on the scheduler (each test runs as a process
// of its own), chain tasks could go to worker threads and record on the
// one tape at once; every chain must run on the calling thread, in order.
TEST(multi_chain_services_uncapped,
     chains_sharing_the_tape_run_on_the_calling_thread) {
  struct thread_recorder : velk::callbacks::interrupt {
    std::vector<std::thread::id> threads;
    void operator()() override {
      threads.push_back(std::this_thread::get_id());
    }
  } recorder;
  for (const velk_test::hmc_service& member : multi_members()) {
    SCOPED_TRACE(member.name);
    velk_test::gaussian_model model = velk_test::gaussian_model::independent(
        Eigen::Vector2d(1, -1), Eigen::Vector2d(1, 2));
    const std::size_t n = 8;
    contexts init, metric;
    for (std::size_t i = 0; i < n; ++i) {
      init.push_back(std::make_shared<velk::io::empty_var_context>());
      if (member.metric == metric_kind::diag)
        metric.push_back(std::make_shared<velk::io::array_var_context>(
            velk::io::array_var_context({"inv_metric"}, {1.0, 1.0}, {{2}})));
      if (member.metric == metric_kind::dense)
        metric.push_back(std::make_shared<velk::io::array_var_context>(
            velk::io::array_var_context({"inv_metric"}, {1.0, 0.0, 0.0, 1.0},
                                        {{2, 2}})));
    }
    message_log log;
    chain_outputs out(n);
    recorder.threads.clear();
    EXPECT_EQ(0, velk_test::run_chains(member, model, n, init, &metric,
                                       settings(), recorder, log, out));
    EXPECT_EQ(n * 47, recorder.threads.size());
    for (const std::thread::id& id : recorder.threads)
      EXPECT_EQ(std::this_thread::get_id(), id);
    std::size_t previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::string first = "Chain [" + std::to_string(3 + i) + "] ";
      std::size_t k = 0;
      while (k < log.messages.size() &&
             log.messages[k].find(first) == std::string::npos)
        ++k;
      EXPECT_LE(previous, k) << "chain " << i;
      previous = k;
    }
  }
}

}  // namespace
