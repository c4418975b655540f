// Golden output of the ADVI services for fixed seeds: the console
// transcript, the output CSV and the ELBO trace as the driver's file
// writers would write them (text lines prefixed "# ", six significant
// figures). A change in the order of random draws, in a message or in a
// row fails here. The measured times (the gradient timing of the
// initialisation and the trace's seconds) are masked.
//
// The files live in tests/services/advi/golden/; with VELK_UPDATE_GOLDEN
// set in the environment they are rewritten instead; review the diff.

#include <services/advi/advi_harness.hpp>
#include <services/advi/scale_model.hpp>
#include <services/message_log.hpp>
#include <support/gaussian_model.hpp>
#include <velk/callbacks/stream_writer.hpp>
#include <velk/io/empty_var_context.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

using velk_test::advi_run;
using velk_test::advi_settings;
using velk_test::family;

void expect_golden(const std::string& name, const std::string& text) {
  const std::string path =
      std::string(KORVEX_SOURCE_DIR) + "/tests/services/advi/golden/" + name;
  if (std::getenv("VELK_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing golden file " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), text) << "differs from " << path;
}

// The three outputs of one run as one text, times masked.
std::string transcript(family f, velk::model::model_base& model,
                       const advi_settings& s) {
  advi_run r;
  std::stringstream output, diagnostic;
  velk::callbacks::stream_writer output_writer(output, "# ");
  velk::callbacks::stream_writer diagnostic_writer(diagnostic, "# ");
  const velk::io::empty_var_context none;
  velk::callbacks::writer init_writer;
  const int code =
      (f == family::meanfield
           ? velk::services::experimental::advi::meanfield<
                 velk::model::model_base>
           : velk::services::experimental::advi::fullrank<
                 velk::model::model_base>)(model, none, s.seed, s.chain,
                                           s.init_radius, s.grad_samples,
                                           s.elbo_samples, s.max_iterations,
                                           s.tol_rel_obj, s.eta,
                                           s.adapt_engaged, s.adapt_iterations,
                                           s.eval_elbo, s.output_samples,
                                           r.interrupt, r.log, init_writer,
                                           output_writer, diagnostic_writer);

  const std::regex seconds("(took|take) [0-9.e+-]+ seconds");
  std::stringstream text;
  text << "== result " << code << "\n== console\n";
  for (const std::string& m : r.log.messages)
    text << std::regex_replace(m, seconds, "$1 <t> seconds") << "\n";
  text << "== output\n" << output.str() << "== diagnostic\n";
  const std::regex time_column("^([0-9]+),[^,]+,");
  std::string line;
  while (std::getline(diagnostic, line))
    text << std::regex_replace(line, time_column, "$1,<t>,") << "\n";
  return text.str();
}

// A 2-d Gaussian whose log normalising constant is 100: the default
// relative tolerance stops the ascent at its third ELBO evaluation.
velk_test::gaussian_model target() {
  Eigen::VectorXd mu(2), sd(2);
  mu << 1.5, -2;
  sd << 0.5, 2;
  return velk_test::gaussian_model::independent(mu, sd, 100);
}

TEST(AdviGolden, GaussianWithAdaptation) {
  for (family f : {family::meanfield, family::fullrank}) {
    auto model = target();
    advi_settings s;
    s.output_samples = 8;
    expect_golden(std::string(velk_test::name_of(f)) + "_gaussian.txt",
                  transcript(f, model, s));
  }
}

// The generated quantity draws from the engine after each draw's normal
// variates; the step size is the given one.
TEST(AdviGolden, GeneratedQuantitiesWithoutAdaptation) {
  for (family f : {family::meanfield, family::fullrank}) {
    velk_test::scale_model model;
    advi_settings s;
    s.seed = 20240611;
    s.chain = 3;
    s.adapt_engaged = false;
    s.eta = 0.5;
    s.max_iterations = 400;
    s.output_samples = 8;
    expect_golden(std::string(velk_test::name_of(f)) + "_scale_fixed_eta.txt",
                  transcript(f, model, s));
  }
}

}  // namespace
