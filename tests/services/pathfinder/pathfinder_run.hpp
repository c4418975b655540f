#ifndef VELK_TESTS_SERVICES_PATHFINDER_PATHFINDER_RUN_HPP
#define VELK_TESTS_SERVICES_PATHFINDER_PATHFINDER_RUN_HPP

// Runs of the Pathfinder services as the driver makes them: writers over
// files (CSV with the "# " prefix, JSON), the output read back once the
// writers are gone, every message kept in order. The multi-path runs are
// called as any caller would, with no scheduler limit or arena of their
// own: the service runs its paths one at a time by itself.

#include <callbacks/temp_file.hpp>
#include <support/level_logger.hpp>
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/unique_stream_writer.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/io/empty_var_context.hpp>
#include <velk/io/var_context.hpp>
#include <velk/model/model_base.hpp>
#include <velk/services/pathfinder/pathfinder_lbfgs_multi.hpp>
#include <velk/services/pathfinder/pathfinder_lbfgs_single.hpp>
#include <support/gaussian_model.hpp>

#include <rapidjson/document.h>

#include <Eigen/Core>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velk_test {

using csv_writer = velk::callbacks::unique_stream_writer<std::ofstream>;
using json_writer = velk::callbacks::json_writer<std::ofstream>;

// The target of the statistical tests: a correlated normal in five
// dimensions, scales 1 to 2.2 and neighbour correlations 0.6, whose log
// normalising constant is 40.
inline gaussian_model correlated_gaussian() {
  const int n = 5;
  Eigen::MatrixXd cov(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      cov(i, j)
          = std::pow(0.6, std::abs(i - j)) * (1 + 0.3 * i) * (1 + 0.3 * j);
  return gaussian_model(Eigen::VectorXd::LinSpaced(n, -2, 3), cov, 40.0);
}

// The command line's defaults, smaller draw counts.
struct pathfinder_settings {
  unsigned int seed = 1234;
  unsigned int path = 1;
  double init_radius = 2;
  int history_size = 5;
  double init_alpha = 0.001;
  double tol_obj = 1e-12;
  double tol_rel_obj = 1e4;
  double tol_grad = 1e-8;
  double tol_rel_grad = 1e7;
  double tol_param = 1e-8;
  int num_iterations = 1000;
  int num_elbo_draws = 25;
  int num_draws = 100;
  int num_psis_draws = 100;
  int num_paths = 4;
  bool save_iterations = true;
  int refresh = 0;
  bool calculate_lp = true;
  bool psis_resample = true;
};

inline csv_writer open_csv(const std::string& path) {
  return csv_writer(std::make_unique<std::ofstream>(path), "# ");
}

inline json_writer open_json(const std::string& path) {
  return json_writer(std::make_unique<std::ofstream>(path));
}

// One single-path run; the files are read after the writers are closed.
// An exception from the service is kept in `thrown`, the files read all
// the same.
struct single_run {
  temp_file csv_file, json_file;
  level_logger log;
  velk::services::pathfinder::path_result_t result;
  int code = -1;
  std::exception_ptr thrown;
  std::string csv, json;

  // ReturnLpSamples false, or true when `tuple`; `interrupt` as given;
  // with json_stream false the JSON writer has no stream.
  single_run(velk::model::model_base& model, const pathfinder_settings& s,
             bool tuple = false,
             const velk::io::var_context& init = velk::io::empty_var_context(),
             velk::callbacks::interrupt* interrupt = nullptr,
             bool json_stream = true) {
    velk::callbacks::interrupt no_interrupt;
    velk::callbacks::interrupt& hook
        = interrupt != nullptr ? *interrupt : no_interrupt;
    velk::callbacks::writer init_writer;
    {
      csv_writer parameters = open_csv(csv_file.path());
      json_writer diagnostics
          = json_stream ? open_json(json_file.path()) : json_writer(nullptr);
      auto run = [&](auto flag) {
        return velk::services::pathfinder::pathfinder_lbfgs_single<
            decltype(flag)::value>(
            model, init, s.seed, s.path, s.init_radius, s.history_size,
            s.init_alpha, s.tol_obj, s.tol_rel_obj, s.tol_grad, s.tol_rel_grad,
            s.tol_param, s.num_iterations, s.num_elbo_draws, s.num_draws,
            s.save_iterations, s.refresh, hook, log, init_writer, parameters,
            diagnostics, s.calculate_lp);
      };
      try {
        if (tuple) {
          result = run(std::true_type());
          code = std::get<0>(result);
        } else {
          code = run(std::false_type());
        }
      } catch (...) {
        thrown = std::current_exception();
      }
    }
    csv = csv_file.content();
    json = json_file.content();
  }

  // The message of the exception kept, or "" when there was none.
  std::string thrown_message() const {
    if (!thrown) return "";
    try {
      std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "(not a std::exception)";
    }
  }
};

// One multi-path run with per-path files, the paths' initial values
// given (or none) per path.
struct multi_run {
  std::vector<std::unique_ptr<temp_file>> path_csv_files, path_json_files;
  temp_file csv_file;
  level_logger log;
  int code = -1;
  std::string csv;
  std::vector<std::string> path_csv, path_json;

  // `interrupt` as given, or one that does nothing.
  multi_run(velk::model::model_base& model, const pathfinder_settings& s,
            velk::services::pathfinder::init_contexts_t inits = {},
            bool driver_form = false,
            velk::callbacks::interrupt* interrupt = nullptr) {
    const std::size_t paths = static_cast<std::size_t>(s.num_paths);
    if (inits.empty())
      for (std::size_t i = 0; i < paths; ++i)
        inits.push_back(std::make_shared<velk::io::empty_var_context>());
    std::vector<velk::callbacks::writer> init_writers(paths);
    {
      std::vector<csv_writer> path_parameters;
      std::vector<json_writer> path_diagnostics;
      for (std::size_t i = 0; i < paths; ++i) {
        path_csv_files.push_back(std::make_unique<temp_file>());
        path_json_files.push_back(std::make_unique<temp_file>());
        path_parameters.push_back(open_csv(path_csv_files.back()->path()));
        path_diagnostics.push_back(open_json(path_json_files.back()->path()));
      }
      csv_writer parameters = open_csv(csv_file.path());
      json_writer unused(nullptr);
      velk::callbacks::interrupt no_interrupt;
      velk::callbacks::interrupt& hook
          = interrupt != nullptr ? *interrupt : no_interrupt;
      // With no combined diagnostic writer, the driver's form.
      auto run = [&](auto&... diagnostics) {
        return velk::services::pathfinder::pathfinder_lbfgs_multi(
            model, inits, s.seed, s.path, s.init_radius, s.history_size,
            s.init_alpha, s.tol_obj, s.tol_rel_obj, s.tol_grad,
            s.tol_rel_grad, s.tol_param, s.num_iterations, s.num_elbo_draws,
            s.num_draws, s.num_psis_draws, s.num_paths, s.save_iterations,
            s.refresh, hook, log, init_writers, path_parameters,
            path_diagnostics, parameters, diagnostics..., s.calculate_lp,
            s.psis_resample);
      };
      code = driver_form ? run() : run(unused);
    }
    csv = csv_file.content();
    for (std::size_t i = 0; i < paths; ++i) {
      path_csv.push_back(path_csv_files[i]->content());
      path_json.push_back(path_json_files[i]->content());
    }
  }
};

// The lines of a CSV output file: the header, the value rows (each split
// at ", ") and the comment lines after them.
struct csv_output {
  std::string header;
  std::vector<std::string> rows;
  std::vector<std::vector<double>> values;
  std::vector<std::string> comments;

  explicit csv_output(const std::string& text) {
    std::stringstream in(text);
    std::string line;
    if (std::getline(in, line)) header = line;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '#') {
        comments.push_back(line);
        continue;
      }
      rows.push_back(line);
      std::vector<double> row;
      std::size_t start = 0;
      while (true) {
        const std::size_t comma = line.find(", ", start);
        row.push_back(std::stod(line.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 2;
      }
      values.push_back(row);
    }
  }
};

// A strict parse: only NaN and the infinities are admitted beyond JSON,
// as the JSON writer writes them.
inline bool parse_json(const std::string& text, rapidjson::Document& doc) {
  doc.Parse<rapidjson::kParseNanAndInfFlag>(text.c_str());
  return !doc.HasParseError();
}

}  // namespace velk_test

#endif
