#ifndef VELK_TESTS_OPTIMIZATION_TARGETS_HPP
#define VELK_TESTS_OPTIMIZATION_TARGETS_HPP

// The real targets of the optimizer tests: a correlated Gaussian with a
// known mode and Hessian, and the korvex model on the small example
// (1 condition x 4 subjects x 50 trials, 12 parameters).

#include <models/korvex/korvex_model.hpp>
#include <support/gaussian_model.hpp>
#include <velk/json/json_data.hpp>

#include <Eigen/Core>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace velk_test {

// N((1, -2, 0.5), Sigma) with correlations, so every gradient entry mixes
// coordinates; evaluations at x[1] > reject_above throw std::domain_error.
inline gaussian_model correlated_gaussian(
    double reject_above = std::numeric_limits<double>::infinity()) {
  Eigen::VectorXd mean(3);
  mean << 1, -2, 0.5;
  Eigen::MatrixXd cov(3, 3);
  cov << 2.0, 0.6, -0.3,
         0.6, 1.0, 0.2,
        -0.3, 0.2, 0.5;
  return gaussian_model(mean, cov, 0, reject_above);
}

inline korvex_model_namespace::korvex_model small_korvex() {
  std::ifstream in(std::string(KORVEX_SOURCE_DIR) +
                   "/examples/small.data.json");
  velk::json::json_data data(in);
  return korvex_model_namespace::korvex_model(data);
}

// An ordinary point of the small korvex model's unconstrained space.
inline std::vector<double> korvex_point() {
  return {1.0, 0.2, -0.4, 0.3, -0.5, 0.1, 0.7, -1.2, 0.4, -0.3, 0.9, 0.0};
}

}  // namespace velk_test

#endif
