// Both ADVI services on the compiled model with the small example data and
// the command line's defaults: they finish, and every row they write is
// complete, with log_p__ the model's log density (constants and Jacobian)
// at the draw.

#include <models/korvex/new_model.hpp>
#include <services/advi/advi_harness.hpp>
#include <velk/json/json_data.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using velk_test::advi_run;
using velk_test::advi_settings;
using velk_test::family;

velk::model::model_base& small_korvex() {
  static velk::model::model_base* model = nullptr;
  if (model == nullptr) {
    std::ifstream file(KORVEX_SOURCE_DIR "/examples/small.data.json");
    velk::json::json_data data(file);
    model = &new_model(data, 0, nullptr);
  }
  return *model;
}

TEST(AdviKorvex, BothServicesFinishOnTheSmallExample) {
  velk::model::model_base& model = small_korvex();
  std::vector<std::string> names{"lp__", "log_p__", "log_g__"};
  model.constrained_param_names(names, true, true);
  std::vector<std::string> params;
  model.constrained_param_names(params, false, false);
  for (family f : {family::meanfield, family::fullrank}) {
    SCOPED_TRACE(velk_test::name_of(f));
    advi_run r;
    run_service(f, model, advi_settings(), r);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.log.messages.back(), "info: COMPLETED.");
    ASSERT_EQ(r.output.names.size(), 1u);
    EXPECT_EQ(r.output.names[0], names);
    EXPECT_EQ(r.output.texts.size(), 2u);
    ASSERT_EQ(r.output.rows.size(), 1001u);
    // The log likelihood of a trial without an observed choice is NaN by
    // the model's design, the same trials in every row; everything else is
    // finite.
    const std::vector<double>& mean_row = r.output.rows[0];
    int observed = 0;
    for (std::size_t j = 0; j < names.size(); ++j)
      observed +=
          names[j].rfind("log_lik.", 0) == 0 && std::isfinite(mean_row[j]);
    EXPECT_GT(observed, 0);
    for (std::size_t k = 0; k < r.output.rows.size(); ++k) {
      const std::vector<double>& row = r.output.rows[k];
      ASSERT_EQ(row.size(), names.size()) << k;
      for (std::size_t j = 0; j < row.size(); ++j) {
        if (names[j].rfind("log_lik.", 0) == 0)
          ASSERT_EQ(std::isnan(row[j]), std::isnan(mean_row[j]))
              << k << " " << names[j];
        else
          ASSERT_TRUE(std::isfinite(row[j])) << k << " " << names[j];
      }
    }
    for (std::size_t k : {1, 500, 1000}) {
      SCOPED_TRACE(k);
      const std::vector<double>& row = r.output.rows[k];
      const Eigen::VectorXd constrained = Eigen::Map<const Eigen::VectorXd>(
          row.data() + 3, static_cast<Eigen::Index>(params.size()));
      Eigen::VectorXd unconstrained;
      model.unconstrain_array(constrained, unconstrained, nullptr);
      const double log_p = model.log_prob_jacobian(unconstrained, nullptr);
      EXPECT_NEAR(row[1], log_p, 1e-8 * std::fabs(log_p));
      EXPECT_LE(row[2], 0);
    }
  }
}

}  // namespace
