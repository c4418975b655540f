// Each setting reaches its own parameter of the service: one non-default
// value at a time, checked by an effect that only that setting has. Many
// settings share a type, so a swap of two of them in the dispatch would
// compile; the values in each table differ so that any such swap shows.
#include "run_korvex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using korvex_test::column;
using korvex_test::csv_lines;
using korvex_test::one_subject_data;
using korvex_test::run_korvex;
using korvex_test::run_result;
using korvex_test::with_data;
using korvex_test::with_small_data;

struct setting_case {
  std::string label;
  std::vector<std::string> args;  // the method's words
  std::vector<std::string> more;  // the output and random groups
  std::function<void(const run_result&)> check;
};

void run_cases(const std::vector<setting_case>& cases,
               const korvex_test::file_set& inputs = with_small_data(),
               bool small_data = true) {
  for (const setting_case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> more = c.more;
    if (std::find(more.begin(), more.end(), "random") == more.end())
      more.insert(more.end(), {"random", "seed=3"});
    std::vector<std::string> args = c.args;
    if (small_data) {
      args = with_data(args, more);
    } else {
      args.insert(args.end(), {"data", "file=one.json"});
      args.insert(args.end(), more.begin(), more.end());
    }
    const run_result run = run_korvex(args, inputs);
    ASSERT_EQ(0, run.status) << run.err;
    c.check(run);
  }
}

std::size_t rows_of(const run_result& run) {
  const std::size_t n = csv_lines(run.files.at("output.csv")).size();
  return n == 0 ? 0 : n - 1;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1))
    ++n;
  return n;
}

double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / v.size();
}

double adapted_stepsize(const run_result& run) {
  std::smatch m;
  const std::string& csv = run.files.at("output.csv");
  if (!std::regex_search(csv, m, std::regex("# Step size = ([^\n]+)\n")))
    return -1;
  return std::stod(m[1].str());
}

// The 1-based warm-up rows at which the step size differs from the row
// before.
std::vector<int> stepsize_changes(const run_result& run, int num_warmup) {
  const std::vector<double> steps
      = column(run.files.at("output.csv"), "stepsize__");
  std::vector<int> changes;
  for (int i = 1; i < num_warmup && i < static_cast<int>(steps.size()); ++i)
    if (steps[i] != steps[i - 1]) changes.push_back(i + 1);
  return changes;
}

TEST(program_settings, sample_counts_and_tree_depth) {
  // For the adaptive and the fixed step-size service alike.
  for (const std::string engaged : {"1", "0"}) {
    SCOPED_TRACE("adapt engaged=" + engaged);
    const std::vector<std::string> adapt{"adapt", "engaged=" + engaged};
    auto sample = [&](std::vector<std::string> words) {
      std::vector<std::string> args{"sample"};
      args.insert(args.end(), words.begin(), words.end());
      args.insert(args.end(), adapt.begin(), adapt.end());
      return args;
    };
    run_cases({
        {"num_samples=9 num_warmup=20", sample({"num_samples=9",
                                               "num_warmup=20"}),
         {},
         [](const run_result& r) { EXPECT_EQ(9u, rows_of(r)); }},
        {"thin=3", sample({"num_samples=9", "num_warmup=20", "thin=3"}),
         {},
         [](const run_result& r) { EXPECT_EQ(3u, rows_of(r)); }},
        {"save_warmup=1",
         sample({"num_samples=9", "num_warmup=20", "save_warmup=1"}),
         {},
         [](const run_result& r) { EXPECT_EQ(29u, rows_of(r)); }},
        {"refresh=1", sample({"num_samples=9", "num_warmup=20"}),
         {"output", "refresh=1"},
         [](const run_result& r) {
           EXPECT_EQ(29u, count_of(r.out, "Iteration: ")) << r.out;
           EXPECT_EQ(9u, rows_of(r));
         }},
        // Trees grow deeper than 2 on this data at a step of about 0.05,
        // the fixed one or the adapted; the limit caps them and is reached.
        {"max_depth=2",
         sample({"num_samples=30", "num_warmup=100", "algorithm=hmc",
                 "engine=nuts", "max_depth=2", "stepsize=0.05"}),
         {},
         [](const run_result& r) {
           const std::vector<double> depth
               = column(r.files.at("output.csv"), "treedepth__");
           EXPECT_EQ(30u, depth.size());
           EXPECT_EQ(2, *std::max_element(depth.begin(), depth.end()));
         }},
    });
  }
}

TEST(program_settings, sample_step_size_without_adaptation) {
  run_cases({
      {"stepsize=0.01",
       {"sample", "num_samples=5", "num_warmup=0", "adapt", "engaged=0",
        "algorithm=hmc", "stepsize=0.01"},
       {},
       [](const run_result& r) {
         for (double s : column(r.files.at("output.csv"), "stepsize__"))
           EXPECT_EQ(0.01, s);
       }},
      // Jitter draws each step size uniformly within 50% of the nominal.
      {"stepsize_jitter=0.5",
       {"sample", "num_samples=20", "num_warmup=0", "adapt", "engaged=0",
        "algorithm=hmc", "stepsize=0.01", "stepsize_jitter=0.5"},
       {},
       [](const run_result& r) {
         const std::vector<double> s
             = column(r.files.at("output.csv"), "stepsize__");
         ASSERT_EQ(20u, s.size());
         for (double x : s) {
           EXPECT_GE(x, 0.005);
           EXPECT_LE(x, 0.015);
         }
         EXPECT_GT(*std::max_element(s.begin(), s.end())
                       - *std::min_element(s.begin(), s.end()),
                   0.002);
       }},
      {"static int_time=3",
       {"sample", "num_samples=5", "num_warmup=0", "adapt", "engaged=0",
        "algorithm=hmc", "engine=static", "int_time=3", "stepsize=0.5"},
       {},
       [](const run_result& r) {
         for (double t : column(r.files.at("output.csv"), "int_time__"))
           EXPECT_EQ(3, t);
         for (double s : column(r.files.at("output.csv"), "stepsize__"))
           EXPECT_EQ(0.5, s);
       }},
  });
}

TEST(program_settings, sample_adaptation_targets_and_schedule) {
  const std::vector<std::string> base{"sample", "num_samples=200",
                                      "num_warmup=200"};
  auto with = [&](std::vector<std::string> adapt) {
    std::vector<std::string> args = base;
    args.push_back("adapt");
    args.insert(args.end(), adapt.begin(), adapt.end());
    return args;
  };
  // The target acceptance statistic is met roughly after warm-up, and a
  // higher target takes smaller steps.
  double high_delta_step = 0;
  run_cases({
      {"delta=0.95", with({"delta=0.95"}), {},
       [&](const run_result& r) {
         EXPECT_GT(mean(column(r.files.at("output.csv"), "accept_stat__")),
                   0.9);
         high_delta_step = adapted_stepsize(r);
       }},
      {"delta=0.6", with({"delta=0.6"}), {},
       [&](const run_result& r) {
         EXPECT_LT(mean(column(r.files.at("output.csv"), "accept_stat__")),
                   0.75);
         EXPECT_GT(adapted_stepsize(r), 2 * high_delta_step);
       }},
      // A tiny regularization scale lets the log step size run off by
      // hundreds; capped trees keep the run short.
      {"gamma=0.001",
       {"sample", "num_samples=5", "num_warmup=40", "adapt", "gamma=0.001",
        "algorithm=hmc", "engine=nuts", "max_depth=5"},
       {},
       [](const run_result& r) {
         EXPECT_LT(adapted_stepsize(r), 1e-10);
         EXPECT_GT(adapted_stepsize(r), 0);
       }},
  });

  // kappa weights only the averaged step size kept after warm-up: the
  // warm-up itself runs as with the default.
  const std::vector<std::string> short_run{"sample", "num_samples=10",
                                           "num_warmup=60", "save_warmup=1"};
  std::vector<std::string> with_kappa = short_run;
  with_kappa.insert(with_kappa.end(), {"adapt", "kappa=0.5"});
  const run_result plain
      = run_korvex(with_data(short_run, {"random", "seed=3"}),
                   with_small_data());
  const run_result kappa
      = run_korvex(with_data(with_kappa, {"random", "seed=3"}),
                   with_small_data());
  ASSERT_EQ(0, plain.status) << plain.err;
  ASSERT_EQ(0, kappa.status) << kappa.err;
  const std::vector<std::string> a = csv_lines(plain.files.at("output.csv"));
  const std::vector<std::string> b = csv_lines(kappa.files.at("output.csv"));
  ASSERT_EQ(71u, a.size());
  ASSERT_EQ(71u, b.size());
  EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + 61),
            std::vector<std::string>(b.begin(), b.begin() + 61));
  EXPECT_NE(adapted_stepsize(plain), adapted_stepsize(kappa));

  // A huge t0 freezes the step size between the restarts of its
  // adaptation, which leaves the schedule visible: row 2 takes ten times
  // the initial step, and so does the second row after each window's end.
  // With init_buffer 5, window 20 and term_buffer 25 of 100 the first
  // window ends after iteration 25; the next, twice as wide, is stretched
  // to the start of the terminal buffer after iteration 75. Any two of the
  // three buffers swapped move these ends.
  run_cases({
      {"t0 init_buffer window term_buffer",
       {"sample", "num_samples=2", "num_warmup=100", "save_warmup=1",
        "adapt", "t0=1e12", "init_buffer=5", "window=20", "term_buffer=25"},
       {},
       [](const run_result& r) {
         EXPECT_EQ((std::vector<int>{2, 26, 27, 76, 77}),
                   stepsize_changes(r, 100));
         EXPECT_EQ(std::string::npos, r.out.find("WARNING: There aren't"));
       }},
  });
}

// The optimizer's closing line and the number of its last iteration.
std::string termination(const run_result& r) {
  const std::vector<std::string> lines = korvex_test::lines_of(r.out);
  return lines.empty() ? "" : lines.back();
}

int last_iteration(const run_result& r) {
  static const std::regex row("^ +([0-9]+) +-?[0-9]");
  int last = -1;
  for (const std::string& line : korvex_test::lines_of(r.out)) {
    std::smatch m;
    if (std::regex_search(line, m, row)) last = std::stoi(m[1].str());
  }
  return last;
}

TEST(program_settings, optimize_tolerances_and_limits) {
  // Each tolerance set far above its default ends the run on its own test.
  const std::string converged = "  Convergence detected: ";
  for (const std::string algorithm : {"lbfgs", "bfgs"}) {
    SCOPED_TRACE(algorithm);
    auto opt = [&](std::vector<std::string> words) {
      std::vector<std::string> args{"optimize", "jacobian=1",
                                    "algorithm=" + algorithm};
      args.insert(args.end(), words.begin(), words.end());
      return args;
    };
    std::vector<setting_case> cases = {
        {"tol_obj=1e6", opt({"tol_obj=1e6"}), {},
         [&](const run_result& r) {
           EXPECT_EQ(converged
                         + "absolute change in objective function was below "
                           "tolerance",
                     termination(r));
         }},
        {"tol_rel_obj=1e12", opt({"tol_rel_obj=1e12"}), {},
         [&](const run_result& r) {
           EXPECT_EQ(converged
                         + "relative change in objective function was below "
                           "tolerance",
                     termination(r));
         }},
        {"tol_grad=1e6", opt({"tol_grad=1e6"}), {},
         [&](const run_result& r) {
           EXPECT_EQ(converged + "gradient norm is below tolerance",
                     termination(r));
         }},
        {"tol_rel_grad=1e14", opt({"tol_rel_grad=1e14"}), {},
         [&](const run_result& r) {
           EXPECT_EQ(converged
                         + "relative gradient magnitude is below tolerance",
                     termination(r));
           EXPECT_LT(last_iteration(r), 30);
         }},
        {"tol_param=1e6", opt({"tol_param=1e6"}), {},
         [&](const run_result& r) {
           EXPECT_EQ(converged + "absolute parameter change was below "
                                 "tolerance",
                     termination(r));
         }},
        {"iter=3", opt({"iter=3"}), {},
         [&](const run_result& r) {
           EXPECT_EQ("  Maximum number of iterations hit, may not be at an "
                     "optima",
                     termination(r));
           EXPECT_EQ(3, last_iteration(r));
         }},
        // The first step tries init_alpha: shown as alpha0 of iteration 1.
        {"init_alpha=0.25", opt({"init_alpha=0.25"}), {"output", "refresh=1"},
         [&](const run_result& r) {
           EXPECT_TRUE(std::regex_search(
               r.out, std::regex("\n +1 +[-0-9.e]+ +[-0-9.e]+ +[-0-9.e]+ +"
                                 "[-0-9.e]+ +0\\.25 ")))
               << r.out;
         }},
    };
    if (algorithm == "lbfgs")
      cases.push_back(
          {"history_size=1", opt({"history_size=1", "iter=200"}), {},
           [&](const run_result& r) {
             // Another path than the default history's; refresh stays 100.
             EXPECT_NE(180, last_iteration(r));
             EXPECT_LE(count_of(r.out, "    Iter "), 3u) << r.out;
           }});
    run_cases(cases, {{"one.json", one_subject_data}}, false);
  }
}


// The iterations of the ELBO rows of a variational run's ascent.
std::vector<int> elbo_iterations(const run_result& r) {
  static const std::regex row("^ +([0-9]+) +-[0-9.]+ +[0-9.]+ +[0-9.]+");
  const std::size_t ascent = r.out.find("Begin stochastic gradient ascent.");
  std::vector<int> iterations;
  if (ascent == std::string::npos) return iterations;
  for (const std::string& line : korvex_test::lines_of(r.out.substr(ascent))) {
    std::smatch m;
    if (std::regex_search(line, m, row))
      iterations.push_back(std::stoi(m[1].str()));
  }
  return iterations;
}

// A start inside every constraint, read from a file so that no random
// initial radius is involved.
const char variational_start[] = R"({
  "beta_mu": [5], "phi_mu": [0.5], "beta_sd": [1], "phi_sd": [1],
  "beta": [[5, 5, 5, 5]], "phi": [[0.1, 0.2, 0.3, 0.4]]
})";

TEST(program_settings, variational_iterations_samples_and_step_size) {
  const std::string max_iter
      = "The maximum number of iterations is reached!";
  for (const std::string algorithm : {"meanfield", "fullrank"}) {
    SCOPED_TRACE(algorithm);
    // Each run keeps 4 draws after the mean, which every check sees.
    auto vi = [&](std::vector<std::string> words, bool adapt = false) {
      std::vector<std::string> args{"variational", "algorithm=" + algorithm,
                                    "output_samples=4"};
      args.insert(args.end(), words.begin(), words.end());
      if (!adapt) args.insert(args.end(), {"adapt", "engaged=0"});
      return args;
    };
    auto rows_are = [](std::size_t n, const run_result& r) {
      EXPECT_EQ(n, rows_of(r));
    };
    // With eval_elbo above iter and no adaptation no ELBO is estimated:
    // the ELBO draws leave the random stream alone, the gradient draws
    // take from it.
    std::vector<std::string> plain_draws;
    auto draws = [](const run_result& r) {
      return csv_lines(r.files.at("output.csv"));
    };
    const std::vector<std::string> quiet{"iter=20", "eval_elbo=50"};
    auto with_quiet = [&](const std::string& word) {
      std::vector<std::string> words = quiet;
      words.push_back(word);
      return vi(words);
    };
    run_cases(
        {
            {"output_samples=4 iter=20", vi({"iter=20"}), {},
             [&](const run_result& r) {
               rows_are(5, r);
               EXPECT_TRUE(elbo_iterations(r).empty()) << r.out;
               plain_draws = draws(r);
             }},
            {"elbo_samples=7", with_quiet("elbo_samples=7"), {},
             [&](const run_result& r) {
               rows_are(5, r);
               EXPECT_EQ(plain_draws, draws(r));
             }},
            {"grad_samples=3", with_quiet("grad_samples=3"), {},
             [&](const run_result& r) {
               rows_are(5, r);
               const std::vector<std::string> d = draws(r);
               ASSERT_EQ(plain_draws.size(), d.size());
               for (std::size_t i = 1; i < d.size(); ++i)
                 EXPECT_NE(plain_draws[i], d[i]) << "row " << i;
             }},
            // Far below the iteration limit, the relative ELBO change of
            // 0.01 is not met on this data within 30 iterations.
            {"iter=30", vi({"iter=30", "eval_elbo=10"}), {},
             [&](const run_result& r) {
               rows_are(5, r);
               EXPECT_EQ((std::vector<int>{10, 20, 30}), elbo_iterations(r));
               EXPECT_NE(std::string::npos, r.out.find(max_iter));
             }},
            {"eval_elbo=7", vi({"iter=30", "eval_elbo=7"}), {},
             [&](const run_result& r) {
               rows_are(5, r);
               EXPECT_EQ((std::vector<int>{7, 14, 21, 28}),
                         elbo_iterations(r));
             }},
            // The first ELBO row's relative change is 1 by definition.
            {"tol_rel_obj=5", vi({"iter=60", "eval_elbo=10",
                                  "tol_rel_obj=5"}),
             {},
             [&](const run_result& r) {
               rows_are(5, r);
               EXPECT_EQ(std::vector<int>{10}, elbo_iterations(r));
               EXPECT_NE(std::string::npos,
                         r.out.find("MEAN ELBO CONVERGED"));
               EXPECT_EQ(std::string::npos, r.out.find(max_iter));
             }},
            // Five tries of adapt iter each at most, and the adapted step
            // size reported. (With seed 3 the mean field's adapted step
            // of 10 makes the ascent fail.)
            {"adapt iter=30",
             vi({"iter=20", "adapt", "iter=30"}, true), {"random", "seed=4"},
             [&](const run_result& r) {
               rows_are(5, r);
               EXPECT_NE(std::string::npos, r.out.find("/ 150 [")) << r.out;
               EXPECT_EQ(std::string::npos, r.out.find("/ 250 ["));
               EXPECT_NE(std::string::npos,
                         r.files.at("output.csv")
                             .find("\n# Stepsize adaptation complete.\n"));
             }},
            // So small a step leaves the mean where it started, four ELBO
            // rows on.
            {"eta=1e-6", vi({"iter=100", "eval_elbo=25", "eta=1e-6"}),
             {"init=start.json"},
             [&](const run_result& r) {
               rows_are(5, r);
               const std::string& csv = r.files.at("output.csv");
               const std::vector<std::pair<std::string, double>> start{
                   {"beta_mu.1", 5}, {"phi_mu.1", 0.5}, {"beta_sd.1", 1},
                   {"phi_sd.1", 1},  {"beta.1.1", 5},   {"beta.1.4", 5},
                   {"phi.1.1", 0.1}, {"phi.1.4", 0.4}};
               for (const auto& p : start) {
                 const std::vector<double> c = column(csv, p.first);
                 ASSERT_FALSE(c.empty()) << p.first;
                 EXPECT_NEAR(p.second, c[0], 1e-3) << p.first;
               }
               EXPECT_EQ((std::vector<int>{25, 50, 75, 100}),
                         elbo_iterations(r));
             }},
        },
        with_small_data({{"start.json", variational_start}}));
  }
}


// The fields of path 1's progress rows, by iteration: log prob, ||dx||,
// ||grad||, alpha, alpha0, # evals, ELBO, best ELBO.
std::map<int, std::vector<double>> path_one_progress(const run_result& r) {
  const std::vector<std::string> lines = korvex_test::lines_of(r.out);
  std::map<int, std::vector<double>> rows;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].find("Path [1] : Iter ") != 0) continue;
    std::istringstream in(lines[i + 1]);
    int k = -1;
    in >> k;
    std::vector<double> fields;
    for (std::string word; fields.size() < 8 && in >> word;)
      fields.push_back(std::stod(word));
    rows[k] = fields;
  }
  return rows;
}

TEST(program_settings, pathfinder_draws_iterations_and_tolerances) {
  // One path, and two pooled: each call of the service.
  for (const std::string paths : {"1", "2"}) {
    SCOPED_TRACE("num_paths=" + paths);
    const bool one = paths == "1";
    const std::string path_csv = one ? "output.csv" : "output_path_1.csv";
    const std::string path_json = one ? "output.json" : "output_path_1.json";
    auto pf = [&](std::vector<std::string> words) {
      std::vector<std::string> args{"pathfinder", "num_paths=" + paths,
                                    "max_lbfgs_iters=30", "num_draws=7",
                                    "num_psis_draws=9", "save_single_paths=1"};
      args.insert(args.end(), words.begin(), words.end());
      return args;
    };
    auto path_rows = [&](const run_result& r) {
      return csv_lines(r.files.at(path_csv)).size() - 1;
    };
    // The per-iteration records: 0 for the start, then one per L-BFGS
    // iteration.
    auto records = [&](const run_result& r) {
      return count_of(r.files.at(path_json), "\n    \"iter\" : ");
    };
    auto largest_history = [&](const run_result& r) {
      static const std::regex entry("\"history_size\" : ([0-9]+)");
      const std::string& json = r.files.at(path_json);
      int largest = -1;
      for (std::sregex_iterator it(json.begin(), json.end(), entry), end;
           it != end; ++it)
        largest = std::max(largest, std::stoi((*it)[1].str()));
      return largest;
    };
    // On this data and seed the path runs its 30 iterations unless a
    // tolerance ends it: the absolute ones at iterations 5, 4 and 7, the
    // relative ones at 5 and 11.
    auto stops_after = [&](std::size_t k) {
      return [&, k](const run_result& r) {
        EXPECT_EQ(k + 1, records(r));
        EXPECT_EQ(7u, path_rows(r));
      };
    };
    std::vector<setting_case> cases = {
        {"max_lbfgs_iters=12", pf({"max_lbfgs_iters=12"}), {},
         stops_after(12)},
        {"num_draws=11", pf({"num_draws=11"}), {},
         [&](const run_result& r) {
           EXPECT_EQ(11u, path_rows(r));
           EXPECT_EQ(31u, records(r));
           EXPECT_EQ(5, largest_history(r));
         }},
        {"history_size=3", pf({"history_size=3"}), {},
         [&](const run_result& r) {
           EXPECT_EQ(3, largest_history(r));
           EXPECT_EQ(31u, records(r));
         }},
        // Each iteration estimates its ELBO from num_elbo_draws
        // evaluations; the L-BFGS step's own are not counted.
        {"num_elbo_draws=6", pf({"num_elbo_draws=6"}), {"output", "refresh=1"},
         [&](const run_result& r) {
           const auto progress = path_one_progress(r);
           ASSERT_TRUE(progress.count(1) && progress.count(2)) << r.out;
           EXPECT_EQ(6, progress.at(2).at(5) - progress.at(1).at(5));
           EXPECT_EQ(30u, progress.size());
         }},
        {"init_alpha=0.25", pf({"init_alpha=0.25"}), {"output", "refresh=1"},
         [&](const run_result& r) {
           const auto progress = path_one_progress(r);
           ASSERT_TRUE(progress.count(1)) << r.out;
           EXPECT_EQ(0.25, progress.at(1).at(4));
         }},
        {"tol_obj=50", pf({"tol_obj=50"}), {}, stops_after(5)},
        {"tol_grad=100", pf({"tol_grad=100"}), {}, stops_after(4)},
        {"tol_param=0.55", pf({"tol_param=0.55"}), {}, stops_after(7)},
        {"tol_rel_obj=1e15", pf({"tol_rel_obj=1e15"}), {}, stops_after(5)},
        {"tol_rel_grad=1e14", pf({"tol_rel_grad=1e14"}), {},
         stops_after(11)},
        // Draws beyond the 25 of the ELBO estimate have their log density
        // computed only with calculate_lp.
        {"calculate_lp=0", pf({"num_draws=30", "calculate_lp=0"}), {},
         [&](const run_result& r) {
           const std::vector<double> lp
               = column(r.files.at(path_csv), "lp__");
           ASSERT_EQ(30u, lp.size());
           for (std::size_t i = 0; i < lp.size(); ++i)
             EXPECT_EQ(i >= 25, std::isnan(lp[i])) << "row " << i;
         }},
    };
    if (!one) {
      cases.push_back({"num_psis_draws=13", pf({"num_psis_draws=13"}), {},
                       [&](const run_result& r) {
                         EXPECT_EQ(13u, rows_of(r));
                         EXPECT_EQ(7u, path_rows(r));
                       }});
      cases.push_back({"psis_resample=0", pf({"psis_resample=0"}), {},
                       [&](const run_result& r) {
                         EXPECT_EQ(14u, rows_of(r));
                       }});
    }
    run_cases(cases);
  }
}


TEST(program_settings, laplace_draws_log_density_and_jacobian) {
  // A mode where the log density with the Jacobian is locally concave
  // (see methods_test.cpp).
  const run_result optimum = run_korvex(
      with_data({"optimize", "jacobian=1", "iter=20"},
                {"output", "file=opt.csv", "random", "seed=3"}),
      with_small_data());
  ASSERT_EQ(0, optimum.status) << optimum.err;
  const korvex_test::file_set inputs = with_small_data(optimum.files);

  // The log density of each draw as log_prob computes it.
  auto log_prob = [&](const run_result& r, const std::string& jacobian) {
    const run_result lp = run_korvex(
        with_data({"log_prob", "constrained_params=lap.csv",
                   "jacobian=" + jacobian},
                  {"output", "file=lp.csv"}),
        with_small_data({{"lap.csv", r.files.at("output.csv")}}));
    EXPECT_EQ(0, lp.status) << lp.err;
    return lp.status == 0 ? column(lp.files.at("lp.csv"), "lp__")
                          : std::vector<double>{};
  };
  run_cases(
      {
          {"draws=7", {"laplace", "mode=opt.csv", "draws=7"}, {},
           [](const run_result& r) { EXPECT_EQ(7u, rows_of(r)); }},
          {"calculate_lp=0",
           {"laplace", "mode=opt.csv", "draws=5", "calculate_lp=0"}, {},
           [](const run_result& r) {
             const std::string& csv = r.files.at("output.csv");
             const std::vector<double> log_p = column(csv, "log_p__");
             ASSERT_EQ(5u, log_p.size());
             for (double x : log_p) EXPECT_TRUE(std::isnan(x));
             for (double x : column(csv, "log_q__"))
               EXPECT_TRUE(std::isfinite(x));
           }},
          // Without the Jacobian each draw's log_p__ is log_prob's without
          // it, up to the rounding of the written values, and well apart
          // from the one with it.
          {"jacobian=0",
           {"laplace", "mode=opt.csv", "draws=5", "jacobian=0"}, {},
           [&](const run_result& r) {
             const std::vector<double> log_p
                 = column(r.files.at("output.csv"), "log_p__");
             const std::vector<double> without = log_prob(r, "0");
             const std::vector<double> with = log_prob(r, "1");
             ASSERT_EQ(5u, log_p.size());
             ASSERT_EQ(5u, without.size());
             ASSERT_EQ(5u, with.size());
             for (std::size_t i = 0; i < log_p.size(); ++i) {
               EXPECT_NEAR(without[i], log_p[i], 0.05) << "row " << i;
               EXPECT_GT(std::fabs(with[i] - log_p[i]), 1) << "row " << i;
             }
           }},
      },
      inputs);
}

}  // namespace
