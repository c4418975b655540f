/*
 * Checks the point types in isolation, with no model or sampler: what a new point holds, what a
 * copy through the shared base carries over, the order of the diagnostic columns, and the text
 * written for each inverse metric. Points are filled with literals, so expected values can be read
 * off the assignments. Metric text goes through a recording_writer, whose collected lines are
 * compared exactly.
 */
#include <velk/mcmc/dense_e_point.hpp>
#include <velk/mcmc/diag_e_point.hpp>
#include <velk/mcmc/ps_point.hpp>
#include <velk/mcmc/unit_e_point.hpp>

#include <model/recording_callbacks.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velk::mcmc::dense_e_point;
using velk::mcmc::diag_e_point;
using velk::mcmc::ps_point;
using velk::mcmc::unit_e_point;
using velk_test::recording_writer;

TEST(ps_point, inverse_metrics_start_at_the_identity) {
  unit_e_point u(3);
  diag_e_point d(3);
  dense_e_point m(3);
  EXPECT_EQ(u.inv_metric, Eigen::VectorXd::Ones(3));
  EXPECT_EQ(d.inv_metric, Eigen::VectorXd::Ones(3));
  EXPECT_EQ(m.inv_metric, Eigen::MatrixXd::Identity(3, 3));
  EXPECT_EQ(d.V, 0);
  EXPECT_EQ(d.q.size(), 3);
  EXPECT_EQ(d.p.size(), 3);
  EXPECT_EQ(d.g.size(), 3);
}

TEST(ps_point, copies_through_the_base_leave_the_metric_behind) {
  diag_e_point z(2);
  z.q << 1, 2;
  z.p << 3, 4;
  z.g << 5, 6;
  z.V = 7;
  z.inv_metric << 0.5, 0.25;

  // Building a ps_point from the derived object slices it, so only the base members are copied.
  ps_point saved(z);
  EXPECT_EQ(saved.q, z.q);
  EXPECT_EQ(saved.p, z.p);
  EXPECT_EQ(saved.g, z.g);
  EXPECT_EQ(saved.V, 7);

  // The nines differ from z's 0.5 and 0.25, so a metric overwritten by the assignment would show.
  // The cast selects the base assignment; without it the derived type's own would be used.
  diag_e_point other(2);
  other.inv_metric << 9, 9;
  static_cast<ps_point&>(other) = z;
  EXPECT_EQ(other.q, z.q);
  EXPECT_EQ(other.p, z.p);
  EXPECT_EQ(other.g, z.g);
  EXPECT_EQ(other.V, 7);
  EXPECT_EQ(other.inv_metric(0), 9);
  EXPECT_EQ(other.inv_metric(1), 9);
}

TEST(ps_point, diagnostic_names_and_values_follow_q_p_g) {
  diag_e_point z(2);
  z.q << 1, 2;
  z.p << 3, 4;
  z.g << 5, 6;
  // The entry already present must survive, since both getters append to the caller's vector. The
  // six values are distinct, so swapped blocks would show, and V gets no column.
  std::vector<std::string> names{"lp__"};
  z.get_param_names({"mu", "sigma"}, names);
  EXPECT_EQ(names, (std::vector<std::string>{"lp__", "mu", "sigma", "p_mu",
                                             "p_sigma", "g_mu", "g_sigma"}));
  std::vector<double> values{-1};
  z.get_params(values);
  EXPECT_EQ(values, (std::vector<double>{-1, 1, 2, 3, 4, 5, 6}));
}

TEST(ps_point, metric_text_lines) {
  struct row {
    const char* label;
    // A plain function pointer accepts only lambdas without captures, so each row creates its own
    // writer and point.
    std::vector<std::string> (*lines)();
  };
  const row rows[] = {
      {"unit, two parameters",
       [] {
         recording_writer w;
         unit_e_point(2).write_metric(w);
         return w.lines;
       }},
      {"unit, none",
       [] {
         recording_writer w;
         unit_e_point(0).write_metric(w);
         return w.lines;
       }},
      {"diagonal",
       [] {
         recording_writer w;
         diag_e_point z(2);
         z.inv_metric << 1, 0.25;
         z.write_metric(w);
         return w.lines;
       }},
      {"diagonal, six significant digits",
       [] {
         recording_writer w;
         diag_e_point z(3);
         // Six significant digits turn 12345678 into 1.23457e+07 and 1.0 / 3 into 0.333333.
         z.inv_metric << 1.0 / 3, 12345678, 1e-7;
         z.write_metric(w);
         return w.lines;
       }},
      {"diagonal, none",
       [] {
         recording_writer w;
         diag_e_point(0).write_metric(w);
         return w.lines;
       }},
      {"dense",
       [] {
         recording_writer w;
         dense_e_point z(2);
         z.inv_metric << 1, 0.5, 0.5, 2;
         z.write_metric(w);
         return w.lines;
       }},
      {"dense, none",
       [] {
         recording_writer w;
         dense_e_point(0).write_metric(w);
         return w.lines;
       }},
      {"plain point",
       [] {
         recording_writer w;
         ps_point(2).write_metric(w);
         return w.lines;
       }},
  };
  // Paired with rows by index, so both lists must keep the same order and length. With no
  // parameters, the diagonal and dense metrics still write their heading and then one empty line,
  // while a plain point writes nothing.
  const std::vector<std::vector<std::string>> expected = {
      {"No free parameters for unit metric"},
      {"No free parameters for unit metric"},
      {"Diagonal elements of inverse mass matrix:", "1, 0.25"},
      {"Diagonal elements of inverse mass matrix:",
       "0.333333, 1.23457e+07, 1e-07"},
      {"Diagonal elements of inverse mass matrix:", ""},
      {"Elements of inverse mass matrix:", "1, 0.5", "0.5, 2"},
      {"Elements of inverse mass matrix:", ""},
      {},
  };
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(rows[i].lines(), expected[i]) << rows[i].label;
}

TEST(ps_point, without_parameters_appends_nothing) {
  unit_e_point z(0);
  // Starting from one entry reveals both a stray append and a cleared vector.
  std::vector<std::string> names{"a"};
  std::vector<double> values{1};
  z.get_param_names({}, names);
  z.get_params(values);
  EXPECT_EQ(names, std::vector<std::string>{"a"});
  EXPECT_EQ(values, std::vector<double>{1});
}

}  // namespace
