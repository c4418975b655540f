// How every optimize service starts, in all six instances: initial values
// are checked without the Jacobian whatever the service's switch, and a
// run without usable initial values returns 78 having written nothing.

#include <services/message_log.hpp>
#include <services/optimize/optimize_harness.hpp>
#include <services/optimize/rosenbrock_model.hpp>
#include <services/util/scripted_model.hpp>
#include <velk/io/array_var_context.hpp>
#include <velk/services/optimize/newton.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::model::model_base;
using velk_test::quasi_newton;

using run = velk_test::service_run;

using service = std::function<int(model_base&, const velk::io::var_context&,
                                  run&)>;

// The switch is a template argument of the service, so it is fixed here, while the algorithm is
// captured by value because the returned closure outlives this call. The empty braces pass default
// settings.
template <bool jacobian>
service quasi_newton_service(quasi_newton algorithm) {
  return [algorithm](model_base& model, const velk::io::var_context& init,
                     run& r) {
    return velk_test::run_quasi_newton<jacobian>(algorithm, model, init, {},
                                                 r.interrupt, r.log, r.inits,
                                                 r.output);
  };
}

template <bool jacobian>
service newton_service() {
  // Same signature as the quasi-Newton closures, so one loop can drive them all. The literals are
  // seed, chain, init radius, iteration limit and save_iterations.
  return [](model_base& model, const velk::io::var_context& init, run& r) {
    return velk::services::optimize::newton<model_base, jacobian>(
        model, init, 1234, 1, 2.0, 2000, false, r.interrupt, r.log, r.inits,
        r.output);
  };
}

struct instance {
  const char* name;
  // Repeats the template argument hidden inside call, so a test can select by it; the two must be
  // kept equal by hand.
  bool jacobian;
  service call;
};

const std::vector<instance>& instances() {
  static const std::vector<instance> all = {
      {"lbfgs", false, quasi_newton_service<false>(quasi_newton::lbfgs)},
      {"lbfgs jacobian", true, quasi_newton_service<true>(quasi_newton::lbfgs)},
      {"bfgs", false, quasi_newton_service<false>(quasi_newton::bfgs)},
      {"bfgs jacobian", true, quasi_newton_service<true>(quasi_newton::bfgs)},
      {"newton", false, newton_service<false>()},
      {"newton jacobian", true, newton_service<true>()},
  };
  return all;
}

TEST(OptimizeInitialValues, NoneFoundReturns78AndWritesNothing) {
  for (const instance& service : instances()) {
    SCOPED_TRACE(service.name);
    velk_test::rosenbrock_model model;
    // Differs from the Newton tests' classic start only in the negative sign of s.
    const velk::io::array_var_context bad({"x", "s"}, {-1.2, -1.0}, {{}, {}});
    run r;
    EXPECT_EQ(78, service.call(model, bad, r));
    // No header either: the service returns before the output is begun, whereas a Newton run that
    // fails in its first step has already written one.
    EXPECT_TRUE(r.output.headers.empty());
    EXPECT_TRUE(r.output.rows.empty());
    EXPECT_TRUE(r.inits.rows.empty());
    // Asserted, since back() on an empty vector is undefined.
    ASSERT_FALSE(r.log.messages.empty());
    EXPECT_EQ("error: Initialization failed.", r.log.messages.back());
    EXPECT_EQ(0, r.interrupt.calls);
  }
}

// A model whose density with the Jacobian and its constants fails at
// every point still starts; the steps then work on the density with the
// Jacobian and without constants.
TEST(OptimizeInitialValues, AreCheckedWithoutTheJacobian) {
  for (const instance& service : instances()) {
    // The last expectation needs steps taken with the Jacobian, which the other instances do not
    // take.
    if (!service.jacobian) continue;
    SCOPED_TRACE(service.name);
    velk_test::scripted_model model;
    // The check passes because it asks for no Jacobian, and the steps pass because they drop
    // constants. Newton's evaluation for its initial line does hit the throw, which it reports
    // before going on from -inf. The quadratic peaks at the origin, so the runs can end normally.
    model.lp = [](const std::vector<double>& x, bool propto, bool jacobian) {
      if (jacobian && !propto) throw std::domain_error("scripted: rejected");
      return -0.5 * (x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    };
    run r;
    EXPECT_EQ(0, service.call(model, velk_test::scripted_start(), r));
    EXPECT_EQ(1u, r.inits.rows.size());
    EXPECT_EQ(1u, r.output.rows.size());
    ASSERT_FALSE(model.evaluations.empty());
    // The last evaluation shows which density the steps used, as the initial check comes first.
    EXPECT_TRUE(model.evaluations.back() ==
                (velk_test::flavour{true, true, true}));
  }
}

}  // namespace
