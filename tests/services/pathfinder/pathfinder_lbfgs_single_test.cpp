// The single-path Pathfinder service: its draws and ELBO on a Gaussian
// target with known answers, the exact layout of its CSV, JSON and console
// output, the draws it reuses, and every way a run ends.

#include <services/pathfinder/pathfinder_run.hpp>
#include <services/util/scripted_model.hpp>
#include <support/gaussian_model.hpp>
#include <velk/callbacks/interrupt.hpp>

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk_test::csv_output;
using velk_test::parse_json;
using velk_test::pathfinder_settings;
using velk_test::scripted_model;
using velk_test::single_run;

constexpr double inf = std::numeric_limits<double>::infinity();

// A normal density with scales 1, 3 and 0.3 for the scripted model, on
// which L-BFGS takes several iterations.
constexpr double scales[] = {1.0, 3.0, 0.3};

double aniso_lp(const std::vector<double>& x) {
  double lp = 0;
  for (int i = 0; i < 3; ++i) lp -= 0.5 * x[i] * x[i] / (scales[i] * scales[i]);
  return lp;
}

std::vector<double> aniso_grad(const std::vector<double>& x) {
  std::vector<double> g(3);
  for (int i = 0; i < 3; ++i) g[i] = -x[i] / (scales[i] * scales[i]);
  return g;
}

scripted_model aniso_model() {
  scripted_model m;
  m.lp = [](const std::vector<double>& x, bool, bool) { return aniso_lp(x); };
  m.grad = aniso_grad;
  return m;
}

Eigen::VectorXd json_vector(const rapidjson::Value& v) {
  Eigen::VectorXd out(v.Size());
  for (rapidjson::SizeType i = 0; i < v.Size(); ++i) out[i] = v[i].GetDouble();
  return out;
}

Eigen::MatrixXd json_matrix(const rapidjson::Value& v) {
  const rapidjson::SizeType rows = v.Size();
  const rapidjson::SizeType cols = rows == 0 ? 0 : v[0].Size();
  Eigen::MatrixXd out(rows, cols);
  for (rapidjson::SizeType i = 0; i < rows; ++i)
    for (rapidjson::SizeType j = 0; j < cols; ++j)
      out(i, j) = v[i][j].GetDouble();
  return out;
}

std::vector<std::string> member_names(const rapidjson::Value& record) {
  std::vector<std::string> names;
  for (auto it = record.MemberBegin(); it != record.MemberEnd(); ++it)
    names.push_back(it->name.GetString());
  return names;
}

// The constrained values of the CSV rows, one draw per column.
Eigen::MatrixXd draw_values(const csv_output& out, int n) {
  Eigen::MatrixXd x(n, out.values.size());
  for (std::size_t j = 0; j < out.values.size(); ++j)
    for (int i = 0; i < n; ++i) x(i, j) = out.values[j][2 + i];
  return x;
}

Eigen::MatrixXd sample_covariance(const Eigen::MatrixXd& x) {
  const Eigen::MatrixXd centred = x.colwise() - x.rowwise().mean();
  return centred * centred.transpose() / double(x.cols() - 1);
}

// Standardised errors of sample moments of N draws against a normal with
// mean mu and covariance sigma: the mean's se is sqrt(sigma_ii / N), a
// covariance entry's sqrt((sigma_ii sigma_jj + sigma_ij^2) / N).
double max_mean_z(const Eigen::MatrixXd& x, const Eigen::VectorXd& mu,
                  const Eigen::MatrixXd& sigma) {
  const double n = double(x.cols());
  return ((x.rowwise().mean() - mu).array()
          / (sigma.diagonal().array() / n).sqrt())
      .abs()
      .maxCoeff();
}

double max_cov_z(const Eigen::MatrixXd& x, const Eigen::MatrixXd& sigma) {
  const Eigen::MatrixXd c = sample_covariance(x);
  const double n = double(x.cols());
  double z = 0;
  for (Eigen::Index i = 0; i < c.rows(); ++i)
    for (Eigen::Index j = 0; j <= i; ++j)
      z = std::max(z, std::fabs(c(i, j) - sigma(i, j))
                          / std::sqrt((sigma(i, i) * sigma(j, j)
                                       + sigma(i, j) * sigma(i, j))
                                      / n));
  return z;
}

// KL(N(mq, sq) || N(mp, sp)).
double normal_kl(const Eigen::VectorXd& mq, const Eigen::MatrixXd& sq,
                 const Eigen::VectorXd& mp, const Eigen::MatrixXd& sp) {
  const Eigen::LLT<Eigen::MatrixXd> lp(sp);
  const Eigen::MatrixXd lpm = lp.matrixL();
  const Eigen::MatrixXd lqm = sq.llt().matrixL();
  const Eigen::VectorXd d = mp - mq;
  return 0.5
         * (lp.solve(sq).trace() + d.dot(lp.solve(d)) - double(mq.size())
            + 2 * lpm.diagonal().array().log().sum()
            - 2 * lqm.diagonal().array().log().sum());
}

struct best_line {
  int iteration = -1;
  double elbo = 0;
  long evaluations = -1;
};

// "Path [p] :Best Iter: [k] ELBO (e) evaluations: (c)".
best_line parse_best(const velk_test::level_logger& log) {
  const std::regex pattern(
      R"(info: Path \[\d+\] :Best Iter: \[(\d+)\] ELBO \((-?\d+\.\d{6})\) evaluations: \((\d+)\))");
  best_line best;
  for (const std::string& m : log.lines) {
    std::smatch match;
    if (std::regex_match(m, match, pattern)) {
      best.iteration = std::stoi(match[1]);
      best.elbo = std::stod(match[2]);
      best.evaluations = std::stol(match[3]);
    }
  }
  return best;
}

// Iterations of a run: the records of its JSON file but record "0".
int iterations(const std::string& json) {
  rapidjson::Document doc;
  EXPECT_TRUE(parse_json(json, doc)) << json;
  return static_cast<int>(doc.MemberCount()) - 1;
}

// The target has log normalising constant 40. For the best approximation
// q (read back from its JSON record, dense since n = 5 <= 2 * history):
//   E_q[lp__ - lp_approx__] = log Z - KL(q || p),
// which the mean of the 4000 written log ratios estimates within
// sd / sqrt(4000); 4 of those. The reported best ELBO is the mean of its
// 25 ELBO draws, which are the first 25 rows: it equals that mean to the
// printed six decimals and lies within KL + 4 sd / 5 of log Z, a little
// more for the selection of the highest of a dozen estimates. The draws
// match q's moments within 4 (means) and 4.5 (15 covariance entries)
// standard errors; the means match the target's too, since L-BFGS
// converged and x_center is the target's mean up to the last step.
TEST(PathfinderSingle, GaussianDrawsAndElboMatchTheApproximationAndTarget) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  s.seed = 3;
  s.refresh = 1;
  s.num_draws = 4000;
  single_run run(target, s, true);
  ASSERT_EQ(run.code, 0);
  EXPECT_TRUE(run.log.at("warn").empty());
  EXPECT_TRUE(run.log.at("error").empty());

  const best_line best = parse_best(run.log);
  ASSERT_GT(best.iteration, 0);
  rapidjson::Document doc;
  ASSERT_TRUE(parse_json(run.json, doc));
  const rapidjson::Value& record = doc[std::to_string(best.iteration).c_str()];
  ASSERT_TRUE(record["full"].GetBool());
  const Eigen::VectorXd q_mean = json_vector(record["x_center"]);
  const Eigen::MatrixXd u = json_matrix(record["L_approx"]);
  const Eigen::MatrixXd q_cov = u.transpose() * u;
  const double kl = normal_kl(q_mean, q_cov, target.mean, target.covariance);
  EXPECT_LT(kl, 0.05);

  const Eigen::ArrayXd& ratios = std::get<1>(run.result);
  ASSERT_EQ(ratios.size(), 4000);
  const double sd = std::sqrt((ratios - ratios.mean()).square().sum() / 3999);
  EXPECT_NEAR(ratios.mean(), 40 - kl, 4 * sd / std::sqrt(4000.0));

  const Eigen::ArrayXd elbo_ratios = ratios.head(25);
  EXPECT_NEAR(best.elbo, elbo_ratios.mean(), 5e-7);
  const double elbo_sd
      = std::sqrt((elbo_ratios - elbo_ratios.mean()).square().sum() / 24);
  EXPECT_NEAR(best.elbo, 40 - kl, 4 * elbo_sd / 5);

  const csv_output out(run.csv);
  ASSERT_EQ(out.values.size(), 4000u);
  const Eigen::MatrixXd x = draw_values(out, 5);
  EXPECT_LT(max_mean_z(x, q_mean, q_cov), 4);
  EXPECT_LT(max_cov_z(x, q_cov), 4.5);
  EXPECT_LT(max_mean_z(x, target.mean, target.covariance), 4);
}

// The output file for one seed: header, rows joined by ", " in the
// stream's six significant digits, then the elapsed time between blank
// comment lines. The rows are fixed for the seed, so a change in the order
// of random draws fails here.
TEST(PathfinderSingle, CsvLayoutAndGoldenDraws) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  s.num_draws = 3;
  single_run run(target, s);
  ASSERT_EQ(run.code, 0);
  const csv_output out(run.csv);
  EXPECT_EQ(out.header, "lp_approx__,lp__,x.1,x.2,x.3,x.4,x.5");
  const std::vector<std::string> golden = {
      "-7.04491, 32.9075, -1.74095, -1.76284, 0.363391, 1.55565, 1.29915",
      "-6.53797, 33.3802, -2.71037, -1.19198, -0.596484, 0.806414, 0.958138",
      "-11.1011, 29.0074, -3.29773, -0.92948, -2.35786, -3.02774, 0.348351",
  };
  EXPECT_EQ(out.rows, golden);
  ASSERT_EQ(out.comments.size(), 3u);
  EXPECT_EQ(out.comments[0], "# ");
  EXPECT_TRUE(std::regex_match(
      out.comments[1],
      std::regex(R"(# Elapsed Time: \d+\.\d{6} seconds \(Pathfinder\))")))
      << out.comments[1];
  EXPECT_EQ(out.comments[2], "# ");
}

// Same seed and path, same rows; another seed or path number, other rows;
// and the JSON file, or a JSON writer without a stream, changes nothing.
TEST(PathfinderSingle, RowsDependOnlyOnSeedAndPath) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  s.num_draws = 30;
  const std::vector<std::string> rows
      = csv_output(single_run(target, s).csv).rows;
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(csv_output(single_run(target, s).csv).rows, rows);

  pathfinder_settings quiet = s;
  quiet.save_iterations = false;
  single_run unsaved(target, quiet);
  EXPECT_EQ(csv_output(unsaved.csv).rows, rows);
  EXPECT_EQ(unsaved.json, "");
  single_run no_stream(target, s, false, velk::io::empty_var_context(), nullptr,
                       false);
  EXPECT_EQ(csv_output(no_stream.csv).rows, rows);

  pathfinder_settings other_seed = s;
  other_seed.seed = s.seed + 1;
  EXPECT_NE(csv_output(single_run(target, other_seed).csv).rows, rows);
  pathfinder_settings other_path = s;
  other_path.path = s.path + 1;
  EXPECT_NE(csv_output(single_run(target, other_path).csv).rows, rows);
}

// The draws written are the best iteration's ELBO draws first, then new
// ones: fewer draws than ELBO draws give a prefix of them, more give them
// followed by new draws; without calculate_lp the new draws have lp__ NaN
// and are otherwise the same.
TEST(PathfinderSingle, DrawsReuseTheBestElboDraws) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  s.num_elbo_draws = 25;
  auto rows = [&](int num_draws, bool calculate_lp) {
    pathfinder_settings t = s;
    t.num_draws = num_draws;
    t.calculate_lp = calculate_lp;
    return csv_output(single_run(target, t).csv);
  };
  const csv_output equal = rows(25, true);
  const csv_output fewer = rows(10, true);
  const csv_output more = rows(40, true);
  const csv_output more_no_lp = rows(40, false);
  ASSERT_EQ(equal.rows.size(), 25u);
  ASSERT_EQ(fewer.rows.size(), 10u);
  ASSERT_EQ(more.rows.size(), 40u);
  ASSERT_EQ(more_no_lp.rows.size(), 40u);
  for (std::size_t j = 0; j < 40; ++j) {
    SCOPED_TRACE("draw " + std::to_string(j));
    if (j < 10) {
      EXPECT_EQ(fewer.rows[j], equal.rows[j]);
    }
    if (j < 25) {
      EXPECT_EQ(more.rows[j], equal.rows[j]);
      EXPECT_EQ(more_no_lp.rows[j], equal.rows[j]);
      continue;
    }
    EXPECT_TRUE(std::isfinite(more.values[j][1]));
    EXPECT_TRUE(std::isnan(more_no_lp.values[j][1]));
    std::vector<double> with_lp = more.values[j],
                        without_lp = more_no_lp.values[j];
    with_lp.erase(with_lp.begin() + 1);
    without_lp.erase(without_lp.begin() + 1);
    EXPECT_EQ(with_lp, without_lp);
  }
}

// The tuple the multi-path service pools: the log ratios are lp__ minus
// lp_approx__ of the written matrix, which is the CSV's content; the count
// is the start point's evaluation, num_elbo_draws per iteration and the
// draws added at the end when their density is evaluated.
TEST(PathfinderSingle, TupleCarriesRatiosMatrixAndEvaluationCount) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  for (bool calculate_lp : {true, false}) {
    SCOPED_TRACE(calculate_lp ? "calculate_lp" : "no calculate_lp");
    pathfinder_settings s;
    s.num_elbo_draws = 20;
    s.num_draws = 50;
    s.calculate_lp = calculate_lp;
    single_run run(target, s, true);
    ASSERT_EQ(run.code, 0);
    const auto& [code, ratios, matrix, count] = run.result;
    EXPECT_EQ(code, 0);
    ASSERT_EQ(matrix.rows(), 7);
    ASSERT_EQ(matrix.cols(), 50);
    ASSERT_EQ(ratios.size(), 50);
    for (Eigen::Index j = 0; j < 50; ++j) {
      if (j < 20 || calculate_lp)
        EXPECT_DOUBLE_EQ(ratios[j], matrix(1, j) - matrix(0, j)) << j;
      else
        EXPECT_TRUE(std::isnan(ratios[j])) << j;
    }
    const csv_output out(run.csv);
    ASSERT_EQ(out.values.size(), 50u);
    for (Eigen::Index j = 0; j < 50; ++j)
      for (Eigen::Index i = 0; i < 7; ++i)
        if (!std::isnan(matrix(i, j))) {
          EXPECT_NEAR(out.values[j][i], matrix(i, j),
                      1e-5 * std::max(1.0, std::fabs(matrix(i, j))));
        }
    const std::size_t k = static_cast<std::size_t>(iterations(run.json));
    EXPECT_EQ(count, 1 + 20 * k + (calculate_lp ? 30 : 0));
  }
}

// Console output with refresh = 1: the start line, one table row per
// iteration in fixed widths (15, 16, 15, 12, 13, 11, 10, 11, 11, 18), and
// the best iteration. Each row's log prob is the density (constants
// dropped) at its iterate, its count grows by num_elbo_draws per
// iteration, and its Best ELBO is the best of the earlier rows.
TEST(PathfinderSingle, ProgressRowsInFixedColumns) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  s.refresh = 1;
  single_run run(target, s);
  ASSERT_EQ(run.code, 0);
  const std::vector<std::string> info = run.log.at("info");
  rapidjson::Document doc;
  ASSERT_TRUE(parse_json(run.json, doc));
  const int k_max = static_cast<int>(doc.MemberCount()) - 1;
  ASSERT_EQ(info.size(), static_cast<std::size_t>(k_max + 2));

  const Eigen::VectorXd x0 = json_vector(doc["0"]["unconstrained_parameters"]);
  auto density = [&](const Eigen::VectorXd& x) {
    const Eigen::VectorXd d = x - target.mean;
    return -0.5 * d.dot(target.precision * d);
  };
  // The iterates in the JSON file carry six significant digits.
  const std::string start = "Path [1] :Initial log joint density = ";
  ASSERT_EQ(info.front().compare(0, start.size(), start), 0) << info.front();
  EXPECT_TRUE(std::regex_match(info.front().substr(start.size()),
                               std::regex(R"(-?\d+\.\d{6})")));
  EXPECT_NEAR(std::stod(info.front().substr(start.size())), density(x0),
              1e-5 * std::fabs(density(x0)));

  const std::string head
      = "Path [1] : Iter      log prob        ||dx||      ||grad||     alpha"
        "      alpha0      # evals       ELBO    Best ELBO        Notes \n";
  const std::regex sci(R"( *-?(\d\.\d{3}e[+-]\d\d|inf))");
  const int widths[] = {15, 16, 15, 12, 13, 11, 10, 11, 11, 18};
  double best_so_far = -inf;
  for (int k = 1; k <= k_max; ++k) {
    SCOPED_TRACE("iteration " + std::to_string(k));
    const std::string& message = info[k];
    ASSERT_EQ(message.compare(0, head.size(), head), 0) << message;
    const std::string row = message.substr(head.size());
    ASSERT_EQ(row.size(), 132u) << row;
    std::vector<std::string> fields;
    std::size_t at_char = 0;
    for (int w : widths) {
      fields.push_back(row.substr(at_char, w));
      at_char += w;
    }
    EXPECT_EQ(std::stoi(fields[0]), k);
    EXPECT_EQ(fields[0].size(), 15u);
    for (int f : {1, 2, 3, 4, 5, 7, 8})
      EXPECT_TRUE(std::regex_match(fields[f], sci)) << "[" << fields[f] << "]";
    EXPECT_EQ(std::stol(fields[6]), 1 + 25 * k);
    EXPECT_EQ(fields[9], std::string(18, ' '));
    const Eigen::VectorXd x
        = k < k_max ? json_vector(
              doc[std::to_string(k + 1).c_str()]["unconstrained_parameters"])
                    : Eigen::VectorXd();
    if (k < k_max) {
      const double lp = density(x);
      EXPECT_NEAR(std::stod(fields[1]), lp, 1e-3 * std::fabs(lp) + 1e-5);
    }
    EXPECT_EQ(std::stod(fields[8]), best_so_far);
    best_so_far = std::max(best_so_far, std::stod(fields[7]));
  }
  EXPECT_TRUE(std::regex_match(
      info.back(),
      std::regex(
          R"(Path \[1\] :Best Iter: \[\d+\] ELBO \(\d+\.\d{6}\) evaluations: \(\d+\))")))
      << info.back();
}

// Which iterations print a row: every refresh-th counted from 1 ((k + 1)
// a multiple of refresh) and the last; the start and best-iteration lines
// whenever refresh is not 0.
TEST(PathfinderSingle, RefreshChoosesTheRowsPrinted) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  const int k_max = iterations(single_run(target, s).json);
  ASSERT_GT(k_max, 6);
  struct row_case {
    int refresh;
    bool start_and_best;
  };
  for (const row_case& c : std::vector<row_case>{
           {1, true}, {3, true}, {100, true}, {0, false}, {-1, true}}) {
    SCOPED_TRACE("refresh " + std::to_string(c.refresh));
    pathfinder_settings t = s;
    t.refresh = c.refresh;
    single_run run(target, t);
    std::vector<int> printed, expected;
    for (const std::string& m : run.log.at("info")) {
      std::smatch match;
      if (std::regex_search(m, match, std::regex(R"(Notes \n +(\d+) )")))
        printed.push_back(std::stoi(match[1]));
    }
    if (c.refresh > 0)
      for (int k = 1; k <= k_max; ++k)
        if ((k + 1) % c.refresh == 0 || k == k_max) expected.push_back(k);
    EXPECT_EQ(printed, expected);
    const std::vector<std::string> info = run.log.at("info");
    const bool has_start = !info.empty()
                           && info.front().find("Initial log joint density")
                                  != std::string::npos;
    const bool has_best
        = !info.empty()
          && info.back().find(":Best Iter: [") != std::string::npos;
    EXPECT_EQ(has_start, c.start_and_best);
    EXPECT_EQ(has_best, c.start_and_best);
    if (!c.start_and_best) {
      EXPECT_TRUE(run.log.lines.empty());
    }
  }
}

// The per-iteration JSON file parses strictly. Record "0" holds the start
// point and the objective gradient there (the negated log-density
// gradient, P (x - mean) for this target); record k holds the iterate
// before step k, min(k, history_size) pairs and the approximation, low
// rank while n > 2m.
TEST(PathfinderSingle, IterationRecordsAreStrictJson) {
  velk_test::gaussian_model target = velk_test::correlated_gaussian();
  pathfinder_settings s;
  s.history_size = 3;
  single_run run(target, s);
  ASSERT_EQ(run.code, 0);
  rapidjson::Document doc;
  ASSERT_TRUE(parse_json(run.json, doc)) << run.json;
  ASSERT_TRUE(doc.IsObject());
  const int k_max = static_cast<int>(doc.MemberCount()) - 1;
  ASSERT_GT(k_max, 3);

  const rapidjson::Value& first = doc["0"];
  EXPECT_EQ(
      member_names(first),
      (std::vector<std::string>{"iter", "unconstrained_parameters", "grads"}));
  EXPECT_EQ(first["iter"].GetInt(), 0);
  const Eigen::VectorXd x0 = json_vector(first["unconstrained_parameters"]);
  const Eigen::VectorXd g0 = json_vector(first["grads"]);
  EXPECT_LT((g0 - target.precision * (x0 - target.mean)).cwiseAbs().maxCoeff(),
            1e-5 * g0.cwiseAbs().maxCoeff());

  const std::vector<std::string> success_keys
      = {"iter",          "unconstrained_parameters",
         "grads",         "history_size",
         "lbfgs_success", "pathfinder_success",
         "x_center",      "logDetCholHk",
         "L_approx",      "Qk",
         "alpha",         "full",
         "lbfgs_note"};
  int k = 0;
  for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it, ++k) {
    EXPECT_EQ(it->name.GetString(), std::to_string(k));
    if (k == 0) continue;
    SCOPED_TRACE("record " + std::to_string(k));
    const rapidjson::Value& r = it->value;
    EXPECT_EQ(member_names(r), success_keys);
    EXPECT_EQ(r["iter"].GetInt(), k);
    const int m = std::min(k, 3);
    EXPECT_EQ(r["history_size"].GetInt(), m);
    EXPECT_TRUE(r["lbfgs_success"].GetBool());
    EXPECT_TRUE(r["pathfinder_success"].GetBool());
    EXPECT_EQ(r["full"].GetBool(), 2 * m >= 5);
    const Eigen::MatrixXd l = json_matrix(r["L_approx"]);
    EXPECT_EQ(l.rows(), 2 * m >= 5 ? 5 : 2 * m);
    EXPECT_EQ(r["Qk"].Size(), 2 * m >= 5 ? 0u : 5u);
    EXPECT_EQ(json_vector(r["x_center"]).size(), 5);
    EXPECT_EQ(json_vector(r["alpha"]).size(), 5);
    EXPECT_EQ(std::string(r["lbfgs_note"].GetString()), "");
  }
  EXPECT_EQ(json_vector(doc["1"]["unconstrained_parameters"]), x0);
  EXPECT_EQ(json_vector(doc["1"]["grads"]), g0);
  EXPECT_NE(json_vector(doc["2"]["unconstrained_parameters"]), x0);
}

// Text the model prints during an ELBO evaluation reaches the logger
// behind the iteration's prefix, "Path [p] :Iter: [k] " with no blank
// after the colon.
TEST(PathfinderSingle, ModelTextCarriesTheIterationPrefix) {
  scripted_model model = aniso_model();
  model.print_double = "printed in the density";
  pathfinder_settings s;
  s.path = 7;
  s.num_elbo_draws = 2;
  s.num_draws = 2;
  single_run run(model, s);
  ASSERT_EQ(run.code, 0);
  const std::vector<std::string> info = run.log.at("info");
  EXPECT_EQ(std::count(info.begin(), info.end(),
                       "Path [7] :Iter: [1] printed in the density"),
            2);
  EXPECT_EQ(std::count(info.begin(), info.end(),
                       "Path [7] :Iter: [2] printed in the density"),
            2);
}

// A rejected trial point of the line search: the objective's error line
// goes to the logger after the iteration's row and into the record's
// lbfgs_note.
TEST(PathfinderSingle, OptimizerMessagesAreLoggedAndNoted) {
  scripted_model model = aniso_model();
  bool rejected = false;
  model.before_var = [&](const std::vector<double>& x) {
    if (!rejected && x[0] == 0.0) {
      rejected = true;
      throw std::domain_error("a is exactly 0");
    }
  };
  pathfinder_settings s;
  s.init_alpha = 1;  // the first trial of the first search is the origin
  s.num_draws = 2;
  single_run run(model, s);
  ASSERT_TRUE(rejected);
  ASSERT_EQ(run.code, 0);
  rapidjson::Document doc;
  ASSERT_TRUE(parse_json(run.json, doc));
  EXPECT_EQ(std::string(doc["1"]["lbfgs_note"].GetString()),
            "a is exactly 0\n");
  EXPECT_EQ(std::string(doc["2"]["lbfgs_note"].GetString()), "");
  // Logged once, in the logger's stream form.
  const std::vector<std::string>& lines = run.log.lines;
  const auto note
      = std::find(lines.begin(), lines.end(), "info: a is exactly 0\n");
  ASSERT_NE(note, lines.end());
  EXPECT_TRUE(run.log.from_stream[note - lines.begin()]);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "info: a is exactly 0\n"),
            1);
}

// Ends other than success, each with its exact message, result 70 and a
// JSON file that parses; the tuple of a failed path is empty.
struct failure_case {
  const char* name;
  std::function<void(scripted_model&)> script;
  pathfinder_settings settings;
  std::string level;
  std::string message;
  int json_records;  // -1: no JSON written at all
};

pathfinder_settings with_draws(int num_draws) {
  pathfinder_settings s;
  s.num_draws = num_draws;
  return s;
}

TEST(PathfinderSingle, FailedRunsEndWithTheirMessageAnd70) {
  const std::vector<failure_case> cases = {
      {"no initial values",
       [](scripted_model& m) {
         m.before_double = [](const std::vector<double>&) {
           throw std::domain_error("never finite");
         };
       },
       pathfinder_settings(), "error", "Initialization failed.", -1},
      {"zero draws", [](scripted_model&) {}, with_draws(0), "error",
       "pathfinder_lbfgs_single: num_draws is 0, but must be positive!", -1},
      {"first step fails",
       // The gradient points uphill, so no step decreases the objective.
       [](scripted_model& m) {
         m.grad = [](const std::vector<double>& x) {
           std::vector<double> g = aniso_grad(x);
           for (double& v : g) v = -v;
           return g;
         };
       },
       pathfinder_settings(), "error",
       "Optimization terminated with error: Line search failed to achieve a "
       "sufficient decrease, no more progress can be made Optimization "
       "failed to start, pathfinder cannot be run.",
       1},
      {"every ELBO fails",
       [](scripted_model& m) {
         m.lp = [](const std::vector<double>& x, bool propto, bool jacobian) {
           if (!propto && jacobian) throw std::domain_error("not here");
           return aniso_lp(x);
         };
       },
       pathfinder_settings(), "error",
       "Path [1] :Failure: None of the LBFGS iterations completed "
       "successfully",
       -2},
      {"exception after a step",
       [](scripted_model& m) {
         m.lp = [](const std::vector<double>& x, bool propto, bool jacobian) {
           if (!propto && jacobian) throw std::runtime_error("broken density");
           return aniso_lp(x);
         };
       },
       pathfinder_settings(), "error", "broken density", 1},
  };
  for (const failure_case& c : cases) {
    for (bool tuple : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (tuple ? ", tuple" : ""));
      scripted_model model = aniso_model();
      c.script(model);
      single_run run(model, c.settings, tuple);
      if (c.json_records == -1) {
        EXPECT_EQ(run.csv, "");
        EXPECT_EQ(run.json, "");
      } else {
        EXPECT_EQ(csv_output(run.csv).header, "lp_approx__,lp__,a,b.1,b.2");
        EXPECT_EQ(csv_output(run.csv).rows.size(), 0u);
        rapidjson::Document doc;
        ASSERT_TRUE(parse_json(run.json, doc)) << run.json;
        if (c.json_records >= 0) {
          EXPECT_EQ(static_cast<int>(doc.MemberCount()), c.json_records + 1);
        }
      }
      // The tuple instance passes an exception on to the multi-path
      // service instead of ending with 70.
      if (tuple && std::string(c.name) == "exception after a step") {
        EXPECT_EQ(run.thrown_message(), c.message);
        continue;
      }
      ASSERT_FALSE(run.thrown) << run.thrown_message();
      EXPECT_EQ(run.code, 70);
      const std::vector<std::string> messages = run.log.at(c.level);
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.back(), c.message);
      if (tuple) {
        EXPECT_EQ(std::get<1>(run.result).size(), 0);
        EXPECT_EQ(std::get<2>(run.result).size(), 0);
      }
    }
  }
}

// The first step's failure counts the objective's evaluations on top of
// the start point's, so the start point is counted twice.
TEST(PathfinderSingle, FirstStepFailureCountsTheObjectiveEvaluations) {
  scripted_model model = aniso_model();
  model.grad = [](const std::vector<double>& x) {
    std::vector<double> g = aniso_grad(x);
    for (double& v : g) v = -v;
    return g;
  };
  single_run run(model, pathfinder_settings(), true);
  ASSERT_EQ(run.code, 70);
  const long objective
      = std::count(model.evaluations.begin(), model.evaluations.end(),
                   velk_test::flavour{true, true, true});
  EXPECT_EQ(std::get<3>(run.result), static_cast<std::size_t>(1 + objective));
}

// A failed step after the first: the warning, then draws from the best of
// the earlier iterations, result 0. The gradient turns uphill from the
// second iteration on, which the interrupt announces.
TEST(PathfinderSingle, LaterStepFailureStillDrawsFromTheBest) {
  struct count_iterations : velk::callbacks::interrupt {
    int calls = 0;
    void operator()() override { ++calls; }
  } interrupt;
  scripted_model model = aniso_model();
  model.grad = [&](const std::vector<double>& x) {
    std::vector<double> g = aniso_grad(x);
    if (interrupt.calls >= 2)
      for (double& v : g) v = -v;
    return g;
  };
  pathfinder_settings s;
  s.num_draws = 30;
  single_run run(model, s, false, velk::io::empty_var_context(), &interrupt);
  ASSERT_EQ(run.code, 0);
  EXPECT_EQ(run.log.at("warn"),
            std::vector<std::string>{
                "Optimization terminated with error: Line search failed to "
                "achieve a sufficient decrease, no more progress can be made "
                "Velk will still attempt pathfinder but may fail or produce "
                "incorrect results."});
  EXPECT_EQ(csv_output(run.csv).rows.size(), 30u);
  rapidjson::Document doc;
  ASSERT_TRUE(parse_json(run.json, doc)) << run.json;
  const int last = static_cast<int>(doc.MemberCount()) - 1;
  ASSERT_GT(last, 1);
  const rapidjson::Value& record = doc[std::to_string(last).c_str()];
  EXPECT_EQ(member_names(record),
            (std::vector<std::string>{"iter", "unconstrained_parameters",
                                      "grads", "history_size", "lbfgs_success",
                                      "pathfinder_success", "lbfgs_note"}));
  EXPECT_FALSE(record["lbfgs_success"].GetBool());
  EXPECT_FALSE(record["pathfinder_success"].GetBool());
}

// write_array failing with std::domain_error while the final stage adds
// draws: the warning and the note, then only the ELBO draws are written.
TEST(PathfinderSingle, FinalSamplingFailureFallsBackToTheElboDraws) {
  scripted_model model = aniso_model();
  int writes = 0;
  model.before_write = [&](const std::vector<double>&) {
    if (++writes == 30) throw std::domain_error("b.2 is out of bounds");
  };
  pathfinder_settings s;
  s.num_elbo_draws = 25;
  s.num_draws = 40;
  single_run run(model, s, true);
  ASSERT_EQ(run.code, 0);
  EXPECT_EQ(run.log.at("warn"),
            std::vector<std::string>{"Path [1] :Final sampling approximation "
                                     "failed with error: b.2 is out of "
                                     "bounds"});
  const std::vector<std::string> info = run.log.at("info");
  EXPECT_NE(std::find(info.begin(), info.end(),
                      "Path [1] :Returning the approximate samples used for "
                      "ELBO calculation: b.2 is out of bounds"),
            info.end());
  EXPECT_EQ(csv_output(run.csv).rows.size(), 25u);
  EXPECT_EQ(std::get<1>(run.result).size(), 25);
  EXPECT_EQ(std::get<2>(run.result).cols(), 25);
}

// Whatever exception ends the run, the JSON file parses: the records that
// were open are closed. An exception after a step also ends the
// iteration's record with lbfgs_success true, pathfinder_success false and
// the error; an interrupt that throws before a step leaves the records of
// the iterations before it.
TEST(PathfinderSingle, ExceptionsLeaveTheJsonFileComplete) {
  struct stop_at_third : velk::callbacks::interrupt {
    int calls = 0;
    void operator()() override {
      if (++calls == 3) throw std::runtime_error("interrupted");
    }
  };
  for (bool tuple : {false, true}) {
    SCOPED_TRACE(tuple ? "tuple" : "code");
    {
      scripted_model model = aniso_model();
      int calls = 0;
      model.lp = [&](const std::vector<double>& x, bool propto, bool jacobian) {
        if (!propto && jacobian && ++calls > 60)
          throw std::runtime_error("broken at draw 61");
        return aniso_lp(x);
      };
      single_run run(model, pathfinder_settings(), tuple);
      if (tuple) {
        EXPECT_EQ(run.thrown_message(), "broken at draw 61");
      } else {
        EXPECT_EQ(run.code, 70);
        EXPECT_EQ(run.log.at("error"),
                  std::vector<std::string>{"broken at draw 61"});
      }
      rapidjson::Document doc;
      ASSERT_TRUE(parse_json(run.json, doc)) << run.json;
      ASSERT_EQ(doc.MemberCount(), 4u);
      const rapidjson::Value& last = doc["3"];
      EXPECT_EQ(member_names(last),
                (std::vector<std::string>{"iter", "unconstrained_parameters",
                                          "grads", "history_size",
                                          "lbfgs_success", "pathfinder_success",
                                          "lbfgs_note", "pathfinder_error"}));
      EXPECT_TRUE(last["lbfgs_success"].GetBool());
      EXPECT_FALSE(last["pathfinder_success"].GetBool());
      EXPECT_EQ(std::string(last["pathfinder_error"].GetString()),
                "broken at draw 61");
    }
    {
      velk_test::gaussian_model target = velk_test::correlated_gaussian();
      stop_at_third interrupt;
      single_run run(target, pathfinder_settings(), tuple,
                     velk::io::empty_var_context(), &interrupt);
      EXPECT_EQ(run.thrown_message(), "interrupted");
      rapidjson::Document doc;
      ASSERT_TRUE(parse_json(run.json, doc)) << run.json;
      EXPECT_EQ(doc.MemberCount(), 3u);
      EXPECT_EQ(csv_output(run.csv).rows.size(), 0u);
    }
  }
}

}  // namespace
