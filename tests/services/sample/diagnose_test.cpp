// The gradient test service: initial values as sampling finds them (from
// the engine of (seed, chain), no gradient timing), then the comparison
// with finite differences of step epsilon against the bound error.

#include <gtest/gtest.h>

#include <services/message_log.hpp>
#include <services/sample/service_outputs.hpp>
#include <services/util/scripted_model.hpp>
#include <stdexcept>
#include <string>
#include <vector>
#include <velk/io/array_var_context.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/services/sample/diagnose.hpp>
#include <velk/services/util/initialize.hpp>
#include <velk/services/util/make_chain_rng.hpp>

namespace {

using velk::services::diagnose::diagnose;
using velk_test::chain_outputs;
using velk_test::message_log;
using velk_test::scripted_model;

// lp = sum x^3: a central difference of step h is off by exactly h^2 in
// every entry, so the count of failures tells epsilon from error.
void cubic(scripted_model& model) {
  model.lp = [](const scripted_model::values& x, bool, bool) {
    double s = 0;
    for (double v : x) s += v * v * v;
    return s;
  };
  model.grad = [](const scripted_model::values& x) {
    scripted_model::values g(x);
    for (double& v : g) v = 3 * v * v;
    return g;
  };
}

TEST(diagnose, counts_entries_beyond_the_bound) {
  struct bound_case {
    double epsilon, error;
    int failed;
  };
  // Off by 0.01 with epsilon 0.1; by 2.5e-5 with epsilon 0.005.
  const bound_case cases[] = {{0.1, 0.005, 3}, {0.005, 0.1, 0}, {0.1, 0.1, 0}};
  for (const bound_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.epsilon) + " " + std::to_string(c.error));
    scripted_model model;
    cubic(model);
    velk::io::empty_var_context init;
    velk::callbacks::interrupt interrupt;
    message_log log;
    chain_outputs out(1);
    EXPECT_EQ(c.failed, diagnose(model, init, 12, 4, 1.5, c.epsilon, c.error,
                                 interrupt, log, out.init[0], out.sample[0]));
    EXPECT_NE(std::string::npos, out.sample_text(0).find("param idx"));
  }
}

// The initial values are those of the engine of (seed, chain) and are
// written to init_writer; no gradient timing comes before the mode line.
TEST(diagnose, starts_where_sampling_would) {
  scripted_model model;
  velk::io::empty_var_context init;
  velk::callbacks::interrupt interrupt;
  message_log log;
  chain_outputs out(1);
  EXPECT_EQ(0, diagnose(model, init, 12, 4, 1.5, 1e-6, 1e-6, interrupt, log,
                        out.init[0], out.sample[0]));
  ASSERT_FALSE(log.messages.empty());
  EXPECT_EQ("info: TEST GRADIENT MODE", log.messages.front());

  boost::random::mixmax rng = velk::services::util::make_chain_rng(12, 4);
  message_log reference_log;
  chain_outputs reference(1);
  velk::services::util::initialize<true>(model, init, rng, 1.5, false,
                                         reference_log, reference.init[0]);
  EXPECT_EQ(reference.init_text(0), out.init_text(0));
  EXPECT_FALSE(out.init_text(0).empty());
}

TEST(diagnose, unusable_initial_values_leave_the_call) {
  scripted_model model;
  model.before_double = [](const scripted_model::values&) {
    throw std::domain_error("a is out of its support");
  };
  velk::io::array_var_context init({"a", "b"}, {1.0, 2.0, 3.0}, {{}, {2}});
  velk::callbacks::interrupt interrupt;
  message_log log;
  chain_outputs out(1);
  try {
    diagnose(model, init, 12, 4, 1.5, 1e-6, 1e-6, interrupt, log, out.init[0],
             out.sample[0]);
    ADD_FAILURE() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_STREQ("Initialization failed.", e.what());
  }
  EXPECT_EQ("", out.sample_text(0));
}

}  // namespace
