// The generated-quantities writer: the header and every row hold the
// generated quantities alone, as a list row or as one matrix line, and a
// failing write_array is handled as the draw writer handles it.

#include <gtest/gtest.h>

#include <boost/random/normal_distribution.hpp>
#include <cmath>
#include <services/message_log.hpp>
#include <services/util/draw_model.hpp>
#include <services/util/string_writer.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <velk/services/util/gq_writer.hpp>
#include <velk/services/util/make_chain_rng.hpp>

namespace {

using rng_t = boost::random::mixmax;
using velk::services::util::gq_writer;
using velk_test::draw_model;
using velk_test::message_log;
using velk_test::string_writer;

// The two normal(mu, sigma) draws that y takes from a copy of the engine,
// at mu = 0.5, tau = exp(-0.2).
std::vector<double> expected_y(rng_t copy) {
  boost::random::normal_distribution<double> normal(0.5, 2 * std::exp(-0.2));
  const double y1 = normal(copy);
  return {y1, normal(copy)};
}

TEST(gq_writer, header_and_rows_hold_the_generated_quantities_only) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(9, 1);
  const std::vector<double> y = expected_y(rng);
  string_writer out(18);
  message_log log;
  gq_writer writer(out, log, 2);
  writer.write_gq_names(model);
  std::vector<double> draw{0.5, -0.2};
  writer.write_gq_values(model, rng, draw);

  std::stringstream row;
  row.precision(18);
  row << y[0] << ',' << y[1];
  EXPECT_EQ(out.lines(), (std::vector<std::string>{"y.1,y.2", row.str()}));
  EXPECT_TRUE(log.messages.empty());
}

TEST(gq_writer, eigen_draw_is_written_as_one_matrix_line) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(9, 1);
  const std::vector<double> y = expected_y(rng);
  string_writer out(18);
  message_log log;
  gq_writer writer(out, log, 2);
  Eigen::VectorXd draw(2);
  draw << 0.5, -0.2;
  writer.write_gq_values(model, rng, draw);

  std::stringstream row;
  row.precision(18);
  row << y[0] << ", " << y[1];
  EXPECT_EQ(out.lines(), (std::vector<std::string>{row.str()}));
}

// A model that writes fewer generated quantities than it names, or none,
// still gives one row per draw, as wide as the header: a dropped row would
// no longer line up with the fitted draws.
TEST(gq_writer, short_and_empty_outputs_are_completed_to_the_header) {
  struct short_case {
    std::size_t short_by;
    bool eigen;
    const char* after_y1;  // what follows the first value, or the whole row
  };
  const short_case cases[] = {
      {1, false, ",nan"},
      {1, true, ", nan"},
      {2, false, "nan,nan"},
      {2, true, "nan, nan"},
  };
  for (const short_case& c : cases) {
    draw_model model;
    model.short_by = c.short_by;
    rng_t rng = velk::services::util::make_chain_rng(9, 1);
    const std::vector<double> y = expected_y(rng);
    string_writer out(18);
    message_log log;
    gq_writer writer(out, log, 2);
    writer.write_gq_names(model);
    if (c.eigen) {
      Eigen::VectorXd draw(2);
      draw << 0.5, -0.2;
      writer.write_gq_values(model, rng, draw);
    } else {
      std::vector<double> draw{0.5, -0.2};
      writer.write_gq_values(model, rng, draw);
    }
    std::stringstream row;
    row.precision(18);
    if (c.short_by == 1) row << y[0];
    row << c.after_y1;
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"y.1,y.2", row.str()}))
        << "short by " << c.short_by << (c.eigen ? ", Eigen draw" : "");
  }
}

TEST(gq_writer, domain_error_writes_nan_and_logs_the_reason) {
  draw_model model;
  model.gq_fail_above = 0;
  model.print_text = "computing y";
  rng_t rng = velk::services::util::make_chain_rng(9, 1);
  const std::vector<std::string> logged{
      "info: computing y",
      "info: draw_model: mu is 0.5, but must be less than or equal to 0"};
  {
    string_writer out;
    message_log log;
    gq_writer writer(out, log, 2);
    std::vector<double> draw{0.5, -0.2};
    writer.write_gq_values(model, rng, draw);
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"nan,nan"}));
    EXPECT_EQ(log.messages, logged);
  }
  {
    string_writer out;
    message_log log;
    gq_writer writer(out, log, 2);
    Eigen::VectorXd draw(2);
    draw << 0.5, -0.2;
    writer.write_gq_values(model, rng, draw);
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"nan, nan"}));
    EXPECT_EQ(log.messages, logged);
  }
}

TEST(gq_writer, other_failure_passes_on_without_a_row) {
  draw_model model;
  model.other_failure = true;
  rng_t rng = velk::services::util::make_chain_rng(9, 1);
  string_writer out;
  message_log log;
  gq_writer writer(out, log, 2);
  std::vector<double> draw{0.5, -0.2};
  EXPECT_THROW(writer.write_gq_values(model, rng, draw), std::runtime_error);
  Eigen::VectorXd eigen_draw(2);
  eigen_draw << 0.5, -0.2;
  EXPECT_THROW(writer.write_gq_values(model, rng, eigen_draw),
               std::runtime_error);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(log.messages,
            (std::vector<std::string>{"info: draw_model: disk on fire",
                                      "info: draw_model: disk on fire"}));
}

// A parameter count beyond the model's row leaves nothing to write rather
// than reading past its end.
TEST(gq_writer, parameter_count_beyond_the_row_writes_nothing) {
  draw_model model;
  rng_t rng = velk::services::util::make_chain_rng(9, 1);
  string_writer out;
  message_log log;
  gq_writer writer(out, log, 10);
  writer.write_gq_names(model);
  std::vector<double> draw{0.5, -0.2};
  writer.write_gq_values(model, rng, draw);
  EXPECT_EQ(out.text(), "");
}

}  // namespace
