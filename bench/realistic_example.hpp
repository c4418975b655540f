#ifndef BENCH_REALISTIC_EXAMPLE_HPP
#define BENCH_REALISTIC_EXAMPLE_HPP

// The korvex model on the example data the benchmarks time it with, and the
// fixed point near a fit at which they evaluate it or start from it.

#include <models/korvex/korvex_model.hpp>
#include <velk/json/json_data.hpp>
#include <velk/model/model_base.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvex_bench {

// examples/<name>.data.json read from the source tree.
inline std::unique_ptr<velk::json::json_data> example_data(
    const std::string& name) {
  const std::string path =
      std::string(KORVEX_SOURCE_DIR) + "/examples/" + name + ".data.json";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::make_unique<velk::json::json_data>(in);
}

// The realistic example (2 x 20 x 200, 88 parameters), built on first use.
// Not const: the services take the model by non-const reference.
inline korvex_model_namespace::korvex_model& realistic_model() {
  static const std::unique_ptr<korvex_model_namespace::korvex_model> model =
      std::make_unique<korvex_model_namespace::korvex_model>(
          *example_data("realistic"));
  return *model;
}

// Near where a fit lies: beta around 0.3, scales around 0.4, bonus weights
// around 0, for the 2 conditions of the realistic and large examples. The
// seed and the order of the draws fix the values, which the benchmarks'
// figures depend on.
inline std::vector<double> realistic_point(const velk::model::model_base& m) {
  constexpr int nC = 2;
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<double> theta;
  for (double centre : {-3.5, 0.0, -1.0, -1.0})
    for (int c = 0; c < nC; ++c) theta.push_back(centre + u(rng));
  const std::size_t n_cs = (m.num_params_r() - 4 * nC) / 2;
  for (std::size_t k = 0; k < n_cs; ++k) theta.push_back(-3.5 + u(rng));
  for (std::size_t k = 0; k < n_cs; ++k) theta.push_back(2 * u(rng));
  return theta;
}

inline Eigen::VectorXd realistic_point_eigen(const velk::model::model_base& m) {
  std::vector<double> theta = realistic_point(m);
  return Eigen::Map<Eigen::VectorXd>(theta.data(), theta.size());
}

}  // namespace korvex_bench

#endif
